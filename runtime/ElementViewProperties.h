#pragma once

#include <vector>

#include "host/ScriptRuntime.h"

// The properties every element has, whatever its kind (the video element too): those of the
// view itself. The runtime applies them when the element's own manager does not declare the
// name.
//
//   backgroundColor  colour   the view's background (with its alpha); null: none
//   borderColor      colour   null: black
//   borderWidth      number   points, drawn inside the frame
//   cornerRadius     number   points; rounds the background and the border
//   alpha            number   0 to 1, the view with its children
//   hidden           boolean  the view with its children is not drawn
//   clipsToBounds    boolean  the children are cut to the view's frame
//   zPosition        number   among siblings a higher one is drawn above a lower one; equal
//                             ones in the order they were created
class ElementViewProperties {
 public:
  static const std::vector<PropDeclaration>& declarations();
  // The declaration named `name`, or null.
  static const PropDeclaration* find(const std::string& name);
};
