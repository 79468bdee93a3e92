#pragma once

// How a view fits its content (an image) into its bounds: stretched to fill them, scaled to
// fit inside them whole (the rest shows the background), or scaled to fill them and cropped.
enum class UIViewContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill };
