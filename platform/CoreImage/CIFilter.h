#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/CoreImage/CIImage.h"

inline const std::string kCIInputImageKey = "inputImage";
inline const std::string kCIInputIntensityKey = "inputIntensity";
inline const std::string kCIInputRadiusKey = "inputRadius";

// A named image filter. The names known here: CISepiaTone (inputIntensity, default 1),
// CIPhotoEffectMono, CIPhotoEffectNoir, CIPhotoEffectTonal, CIColorInvert and CIGaussianBlur
// (inputRadius, default 10, in pixels). Each filter keeps the extent of its input; the blur
// reads the edge pixels beyond the bitmap. A filter is used from one thread at a time.
class CIFilter {
 public:
  using Kernel = std::function<CGBitmap(const CIImage& input, const CIFilter& filter)>;

  // Null for a name that is not known.
  static std::shared_ptr<CIFilter> filterWithName(const std::string& name);
  // Every name filterWithName knows, in the order above.
  static const std::vector<std::string>& knownNames();

  const std::string& name() const { return name_; }

  void setValue(std::shared_ptr<CIImage> image, const std::string& key);
  void setValue(double number, const std::string& key);
  double numberForKey(const std::string& key) const;

  // The filtered input image; null while no input image is set.
  std::shared_ptr<CIImage> outputImage() const;

  CIFilter(std::string name, Kernel kernel, std::map<std::string, double> defaults)
      : name_(std::move(name)), kernel_(std::move(kernel)), numbers_(std::move(defaults)) {}

 private:
  std::string name_;
  Kernel kernel_;
  std::map<std::string, double> numbers_;
  std::shared_ptr<CIImage> inputImage_;
};
