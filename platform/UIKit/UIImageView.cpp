/*
 * Builds the view on a UIImageViewLayer, the type imageLayer() casts to.
 */
#include "platform/UIKit/UIImageView.h"

UIImageView::UIImageView(const CGRect& frame)
    : UIView(frame, std::make_shared<UIImageViewLayer>()) {}
