#pragma once
// The conversion road without its dialogs: the steps from a loaded picture
// to a Gerber file that need no window. The main form walks them with the
// user's answers in between (threshold dialog, questions); road-bench walks
// them with the fixed answers and times each step. Nothing here includes Qt.
//
//   BringTo8Or24Bits -> Dichotomy -> TracePictureToTree -> layer -> flashes
//                    -> merge -> SaveGerber274X
// (ConvertPictureToGerber recognises and merges the flashes while it builds
// the layer, with the same result.)
#include <cstdint>
#include <functional>
#include <string>

#include "Bitmap.h"
#include "M2dTypeDefine.h"
#include "VectTypeDefine.h"

namespace lumitra {

// The fixed parameters of a conversion.
inline constexpr std::uint8_t RoadThreshold = 125;
inline constexpr double RoadFirstFitPxlTol = 1.5;
inline constexpr double RoadSecondFitPxlTol = 1.0;
inline constexpr double RoadCircleErrorRatio = 0.07;
inline constexpr double RoadRectErrorRatio = 0.07;
inline constexpr double RoadMinSplitSegLength = 0.001;
// Flashes of equal size share one aperture; the merge compares half sizes
// (radii) with this tolerance. Outlines around whole pixels give flashes
// whose half sizes differ by multiples of half a pixel, so only half sizes
// within a quarter pixel count as equal: a larger tolerance would draw a
// 2 x 2 dot with the aperture of a lone pixel, or chain sizes together
// until a frame's hole is flashed as large as the frame.
inline constexpr double RoadMergeTolPxls = 0.25;
// A traced outline becomes a flash only when it keeps this close to the
// flashed circle or rectangle everywhere: the tolerance of the fit that
// gave the outline, so that a flash strays from the pixels' edges no
// farther than the fit and the fit's own tolerance together.
inline constexpr double RoadFlashMaxDeviationPxls = RoadSecondFitPxlTol;
inline constexpr double RoadBmpMmPerPxl = 0.011;

// Called when a step of the road has finished, with the step's name; a
// caller that times the road reads its clock here. Empty: nobody listens.
using TRoadStageProc = std::function<void(const char* aStage)>;

// Step 1: 8 or 24 bits per pixel (other formats are converted to 8 bits, a
// 32-bit picture with alpha laid on white first), or false after the
// pixel-format message.
bool BringTo8Or24Bits(TBitmap& aBmp);

// Trace the black-and-white picture into the tree of nested outlines named
// aPictureName: trace, first fit, islands and holes (the background, the
// top-level holes, taken out), second fit, then world coordinates of one
// millimetre per pixel (see MapTraceToReal). A true-colour picture that
// holds only black and white is traced as an 8-bit one (same outlines, a
// third of the memory): it is 8-bit afterwards. With aReleasePicture the
// picture is emptied as soon as the trace has read it, and each outline's
// traced pixels as soon as its last fit is done: past the trace only the
// picture's size counts, and on a large picture its pixels are a good part
// of the road's peak memory (the layer is built from the fitted points
// alone).
void TracePictureToTree(TBitmap& aBmp, TR2vSymbol& aTree, const std::string& aPictureName, bool aStartWithIsland,
                        bool aReleasePicture = false, const TRoadStageProc& aOnStage = {});

// Maps the outline tree from pixels to millimetres, one pixel per
// millimetre with y upward: the centre of pixel column x, row y of a
// picture H pixels high lands on (x, H - 1 - y); with blCenterAtOrigin the
// centre pixel (W div 2, H div 2) lands on (0, 0).
void MapTraceToReal(const TBitmap& aBmp, TR2vSymbol& aSymbol, bool blCenterAtOrigin);
// The same for a picture of W x H pixels (nothing for an empty one).
void MapTraceToReal(int32_t W, int32_t H, TR2vSymbol& aSymbol, bool blCenterAtOrigin);

// The whole fixed road on a loaded picture: 8 bits, threshold aThreshold,
// trace, layer in inch at 0.011 mm per pixel with its flashes recognised and
// merged as it grows, and the Gerber file aGerberFn of the one-layer job
// (stages reported: threshold, trace, fit 1.5, nesting, fit 1.0, world,
// layer, write). aPictureFn names the layer. The
// picture is thresholded in place and emptied right after the trace.
// False when the picture cannot be brought
// to 8 or 24 bits, the layer is empty or the file cannot be written.
bool ConvertPictureToGerber(TBitmap& aBmp, std::uint8_t aThreshold, const std::string& aPictureFn,
                            const std::string& aGerberFn, const TRoadStageProc& aOnStage = {});

}  // namespace lumitra
