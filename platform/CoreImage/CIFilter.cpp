/*
 * Makes image filters by name and runs them on 8-bit RGB pixels. filterWithName joins a name to a
 * kernel function and its default numbers, setValue replaces the input image or one of those
 * numbers, and outputImage runs the kernel, which reads its numbers back through numberForKey.
 * Kernels write to a copy or a new bitmap, so the input image stays unchanged. Each result carries
 * the input's filter records plus one for this filter, which lets filters be chained.
 */
#include "platform/CoreImage/CIFilter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Rounds, then limits to 0..255: 344.5 gives 255 and -4 gives 0. Without the limit the cast would
// wrap. The bounds are long because lround returns long.
std::uint8_t toByte(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// The Rec. 709 weights add up to 1, so white stays 255 and the result stays within 0..255.
double luminance(const std::uint8_t* p) {
  return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
}

// Applies `transform` to every pixel of the input's bitmap.
template <class Transform>
CGBitmap eachPixel(const CIImage& input, Transform transform) {
  CGBitmap output = input.bitmap();
  // Testing i + 2 against the size, rather than i against size - 2, keeps the unsigned arithmetic
  // from wrapping on an empty bitmap.
  for (std::size_t i = 0; i + 2 < output.pixels.size(); i += 3) transform(&output.pixels[i]);
  return output;
}

CGBitmap sepia(const CIImage& input, const CIFilter& filter) {
  // 0 leaves the pixel as it is, 1 gives the full tone, and values between blend linearly.
  const double intensity = std::clamp(filter.numberForKey(kCIInputIntensityKey), 0.0, 1.0);
  return eachPixel(input, [intensity](std::uint8_t* p) {
    // Copied before any write, since each new channel mixes all three old ones. At intensity 1,
    // white gives about 344.5, 306.8 and 238.9, stored as 255, 255, 239.
    const double r = p[0], g = p[1], b = p[2];
    const double sr = 0.393 * r + 0.769 * g + 0.189 * b;
    const double sg = 0.349 * r + 0.686 * g + 0.168 * b;
    const double sb = 0.272 * r + 0.534 * g + 0.131 * b;
    p[0] = toByte(r + (sr - r) * intensity);
    p[1] = toByte(g + (sg - g) * intensity);
    p[2] = toByte(b + (sb - b) * intensity);
  });
}

// Grey from luminance, through a tone curve.
template <class Curve>
CGBitmap grey(const CIImage& input, Curve curve) {
  // The curve gets a luminance of 0..255 and may return values outside that range; toByte limits
  // them.
  return eachPixel(input, [curve](std::uint8_t* p) {
    const std::uint8_t value = toByte(curve(luminance(p)));
    p[0] = p[1] = p[2] = value;
  });
}

CGBitmap invert(const CIImage& input, const CIFilter&) {
  return eachPixel(input, [](std::uint8_t* p) {
    for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(255 - p[c]);
  });
}

// A separable Gaussian with the radius as its standard deviation, reading edge pixels
// beyond the bitmap.
CGBitmap gaussianBlur(const CIImage& input, const CIFilter& filter) {
  const double sigma = std::clamp(filter.numberForKey(kCIInputRadiusKey), 0.0, 100.0);
  const CGBitmap& source = input.bitmap();
  // A sigma of 0 would divide by zero in the weights, so the image is returned unblurred.
  if (sigma <= 0 || source.pixels.empty()) return source;
  // Weights beyond three standard deviations are negligible. The default radius 10 gives a reach
  // of 30 and 61 weights.
  const int reach = static_cast<int>(std::ceil(3 * sigma));
  std::vector<double> weights(2 * reach + 1);
  double total = 0;
  for (int i = -reach; i <= reach; ++i)
    total += weights[i + reach] = std::exp(-(i * i) / (2 * sigma * sigma));
  // Scaled to add up to 1, so an evenly coloured area keeps its brightness.
  for (auto& w : weights) w /= total;

  const int width = source.width, height = source.height;
  // Holds the horizontal pass in doubles, so rounding happens only once, after the vertical pass.
  // Two passes at radius 10 read 2 * 61 samples a pixel instead of 61 * 61.
  std::vector<double> across(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int i = -reach; i <= reach; ++i) {
        const auto* p = input.clampedPixel(x + i, y);
        for (int c = 0; c < 3; ++c) {
          across[(static_cast<std::size_t>(y) * width + x) * 3 + c] += weights[i + reach] * p[c];
        }
      }
    }
  }
  CGBitmap output = CGBitmap::make(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int i = -reach; i <= reach; ++i) {
          // This pass reads the intermediate array, not the image, so it repeats the edge rows
          // itself: y = 0 with i = -30 reads row 0.
          const int row = std::clamp(y + i, 0, height - 1);
          sum += weights[i + reach] * across[(static_cast<std::size_t>(row) * width + x) * 3 + c];
        }
        output.at(x, y)[c] = toByte(sum);
      }
    }
  }
  return output;
}

}  // namespace

// The map given to each filter holds its defaults and also fixes which numeric keys setValue
// accepts. Names must match exactly.
std::shared_ptr<CIFilter> CIFilter::filterWithName(const std::string& name) {
  if (name == "CISepiaTone") {
    return std::make_shared<CIFilter>(name, sepia,
                                      std::map<std::string, double>{{kCIInputIntensityKey, 1.0}});
  }
  if (name == "CIPhotoEffectMono") {
    return std::make_shared<CIFilter>(
        name,
        [](const CIImage& in, const CIFilter&) { return grey(in, [](double l) { return l; }); },
        std::map<std::string, double>{});
  }
  if (name == "CIPhotoEffectNoir") {
    return std::make_shared<CIFilter>(
        name,
        [](const CIImage& in, const CIFilter&) {
          // Raises contrast around 128: 128 stays, 200 becomes 236, and 40 becomes -4, stored as
          // 0.
          return grey(in, [](double l) { return (l - 128) * 1.5 + 128; });
        },
        std::map<std::string, double>{});
  }
  if (name == "CIPhotoEffectTonal") {
    return std::make_shared<CIFilter>(
        name,
        [](const CIImage& in, const CIFilter&) {
          // Lifts the middle tones and keeps both ends: 128 becomes about 147, while 0 and 255
          // stay.
          return grey(in, [](double l) { return 255 * std::pow(l / 255, 0.8); });
        },
        std::map<std::string, double>{});
  }
  if (name == "CIColorInvert") {
    return std::make_shared<CIFilter>(name, invert, std::map<std::string, double>{});
  }
  if (name == "CIGaussianBlur") {
    return std::make_shared<CIFilter>(name, gaussianBlur,
                                      std::map<std::string, double>{{kCIInputRadiusKey, 10.0}});
  }
  return nullptr;
}

const std::vector<std::string>& CIFilter::knownNames() {
  // Must be kept in step with the branches of filterWithName; a new filter needs an entry in both.
  static const std::vector<std::string> names = {"CISepiaTone",       "CIPhotoEffectMono",
                                                 "CIPhotoEffectNoir", "CIPhotoEffectTonal",
                                                 "CIColorInvert",     "CIGaussianBlur"};
  return names;
}

void CIFilter::setValue(std::shared_ptr<CIImage> image, const std::string& key) {
  if (key == kCIInputImageKey) inputImage_ = std::move(image);
}

void CIFilter::setValue(double number, const std::string& key) {
  // A key without a default is ignored, so inputRadius set on CISepiaTone neither takes effect nor
  // enters the record.
  if (numbers_.contains(key)) numbers_[key] = number;
}

double CIFilter::numberForKey(const std::string& key) const {
  auto it = numbers_.find(key);
  return it == numbers_.end() ? 0 : it->second;
}

std::shared_ptr<CIImage> CIFilter::outputImage() const {
  if (!inputImage_) return nullptr;
  // Nothing is cached: every call runs the kernel again with the current image and numbers.
  auto bitmap = std::make_shared<const CGBitmap>(kernel_(*inputImage_, *this));
  auto applied = inputImage_->appliedFilters();
  applied.push_back(CIFilterRecord{name_, numbers_});
  // The extent and the infinite flag come from the input, so filtering a clamped image gives a
  // clamped image.
  return std::make_shared<CIImage>(std::move(bitmap), inputImage_->extent(),
                                   inputImage_->isInfinite(), std::move(applied));
}
