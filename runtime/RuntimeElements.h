#pragma once

// The element kinds the runtime itself offers the script beside the component's: the plain
// view "UIView" (ViewElement), the text label "UILabel" (LabelElement) and the image view
// "UIImageView" (ImageViewElement), each made by its view manager (UIViewManager,
// UILabelManager, UIImageViewManager). Their managers have no commands.
//
// Registers the three managers once, after the ones registered at program load; called by
// whatever reads the registered managers (BundleRuntime::make, the type declarations).
void registerRuntimeElements();
