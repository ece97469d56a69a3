/*
 * Checks the brightness, contrast, saturation and exposure passes in two ways: against hand-worked
 * values on single pixels, and against a plain per-pixel reference on whole frames. Single-pixel
 * cases go through RunCase, which fills a 1x1 image and calls the entry point named by its Pass.
 * The whole-frame tests compare the conversion and preview entry points, the vector and portable
 * paths, and banded worker threads with Reference or with each other. Tests of the vector path
 * skip when detail::VectorPathAvailable reports false, since both flags would then run the same
 * portable loop.
 */
#include "effects/Adjustments.h"

#include "EffectsTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fw::effects {
namespace {

using test::At;
using test::Rgb;

// Colors and Exposure call one pass alone; Conversion and Preview call the combined entry points,
// which decide for themselves which passes run.
enum class Pass { Colors, Exposure, Conversion, Preview };

// One single-pixel check: brightness b, contrast c, saturation s and exposure e go to the pass
// chosen by pass, in must become out, and what labels a failure.
struct Case {
    const char* what;
    Pass pass;
    int b, c, s, e;
    Rgb in, out;
};

// Each pass reads only its own values: Colors takes b, c and s, Exposure takes e as a float, and
// the combined passes take all four. That is why the exposure rows leave b, c and s at 0.
Rgb RunCase(const Case& k) {
    QImage img = test::Filled(1, 1, k.in);
    switch (k.pass) {
        case Pass::Colors:
            AdjustColors(img, k.b, k.c, k.s);
            break;
        case Pass::Exposure:
            AdjustExposure(img, float(k.e));
            break;
        case Pass::Conversion:
            ApplyConversionAdjustments(img, k.b, k.c, k.s, k.e);
            break;
        case Pass::Preview:
            ApplyPreviewAdjustments(img, k.b, k.c, k.s, k.e);
            break;
    }
    return At(img, 0, 0);
}

Rgb Grey(int v) {
    return {v, v, v};
}

// Brightness 256 and saturation 256 are the exact identity, so a grey pixel
// through the colour pass at those values shows the contrast curve C[v].
constexpr Pass C = Pass::Colors;
// Together with C, this keeps each row of the case table on a single line.
constexpr Pass X = Pass::Exposure;

// Worked saturation example: {100, 150, 200} has mean 150, so saturation 128 moves each channel
// half way toward it (100 to 125, 200 to 175), and 512 doubles the distance (50 and 250). At
// brightness 255 and saturation 255 the colour pass lowers every level above 1 by one. The
// conversion treats these values as neutral and skips the pass, while the preview still runs it.
TEST(Adjustments, EdgeCaseValues) {
    const Case cases[] = {
        {"identity 256/0/256", C, 256, 0, 256, 0, {100, 150, 200}, {100, 150, 200}},
        {"identity 256/0/256 extremes", C, 256, 0, 256, 0, {0, 255, 1}, {0, 255, 1}},
        {"conversion skips 255/0/255",
         Pass::Conversion,
         255,
         0,
         255,
         0,
         {128, 2, 255},
         {128, 2, 255}},
        {"pass at brightness 255: 0", C, 255, 0, 255, 0, Grey(0), Grey(0)},
        {"pass at brightness 255: 1", C, 255, 0, 255, 0, Grey(1), Grey(1)},
        {"pass at brightness 255: 2", C, 255, 0, 255, 0, Grey(2), Grey(1)},
        {"pass at brightness 255: 128", C, 255, 0, 255, 0, Grey(128), Grey(127)},
        {"pass at brightness 255: 255", C, 255, 0, 255, 0, Grey(255), Grey(254)},
        {"pass at brightness 255: colour", C, 255, 0, 255, 0, {10, 20, 30}, {9, 19, 29}},
        {"conversion with contrast runs the pass",
         Pass::Conversion,
         255,
         1,
         255,
         0,
         {10, 20, 30},
         {9, 19, 29}},
        {"saturation 255 keeps", C, 256, 0, 255, 0, {100, 150, 200}, {100, 150, 200}},
        {"saturation 256 keeps", C, 256, 0, 256, 0, {100, 150, 200}, {100, 150, 200}},
        {"saturation 0 gives the mean", C, 256, 0, 0, 0, {100, 150, 200}, {150, 150, 150}},
        {"saturation 128", C, 256, 0, 128, 0, {100, 150, 200}, {125, 150, 175}},
        {"saturation 512", C, 256, 0, 512, 0, {100, 150, 200}, {50, 150, 250}},
        {"brightness 0 maps to C[1]", C, 0, 0, 256, 0, {100, 150, 200}, {1, 1, 1}},
        {"brightness 0 maps black to C[1]", C, 0, 0, 256, 0, Grey(0), Grey(1)},
        {"brightness 512", C, 512, 0, 256, 0, {100, 150, 200}, {199, 255, 255}},
        {"contrast 50: 0", C, 256, 50, 256, 0, Grey(0), Grey(0)},
        {"contrast 50: 64", C, 256, 50, 256, 0, Grey(64), Grey(20)},
        {"contrast 50: 128", C, 256, 50, 256, 0, Grey(128), Grey(111)},
        {"contrast 50: 170", C, 256, 50, 256, 0, Grey(170), Grey(170)},
        {"contrast 50: 200", C, 256, 50, 256, 0, Grey(200), Grey(212)},
        {"contrast 50: 255", C, 256, 50, 256, 0, Grey(255), Grey(255)},
        {"contrast -50: 0", C, 256, -50, 256, 0, Grey(0), Grey(50)},
        {"contrast -50: 64", C, 256, -50, 256, 0, Grey(64), Grey(95)},
        {"contrast -50: 128", C, 256, -50, 256, 0, Grey(128), Grey(140)},
        {"contrast -50: 200", C, 256, -50, 256, 0, Grey(200), Grey(191)},
        {"contrast -50: 255", C, 256, -50, 256, 0, Grey(255), Grey(230)},
        {"contrast -100: black", C, 256, -100, 256, 0, Grey(0), Grey(170)},
        {"contrast -100: colour", C, 256, -100, 256, 0, {10, 200, 255}, Grey(170)},
        {"contrast 100: 167", C, 256, 100, 256, 0, Grey(167), Grey(0)},
        {"contrast 100: 168", C, 256, 100, 256, 0, Grey(168), Grey(43)},
        {"contrast 100: 169", C, 256, 100, 256, 0, Grey(169), Grey(106)},
        {"contrast 100: 170", C, 256, 100, 256, 0, Grey(170), Grey(170)},
        {"contrast 100: 171", C, 256, 100, 256, 0, Grey(171), Grey(234)},
        {"contrast 100: 172", C, 256, 100, 256, 0, Grey(172), Grey(255)},
        {"exposure 100: 0", X, 0, 0, 0, 100, Grey(0), Grey(0)},
        {"exposure 100: 1", X, 0, 0, 0, 100, Grey(1), Grey(2)},
        {"exposure 100: 64", X, 0, 0, 0, 100, Grey(64), Grey(125)},
        {"exposure 100: 128", X, 0, 0, 0, 100, Grey(128), Grey(196)},
        {"exposure 100: 200", X, 0, 0, 0, 100, Grey(200), Grey(238)},
        {"exposure 100: 254", X, 0, 0, 0, 100, Grey(254), Grey(254)},
        {"exposure 100: 255", X, 0, 0, 0, 100, Grey(255), Grey(255)},
        {"exposure 100: colour", X, 0, 0, 0, 100, {1, 64, 128}, {2, 125, 196}},
        {"exposure -100: 157", X, 0, 0, 0, -100, Grey(157), Grey(0)},
        {"exposure -100: 180", X, 0, 0, 0, -100, Grey(180), Grey(30)},
        {"exposure -100: 200", X, 0, 0, 0, -100, Grey(200), Grey(69)},
        {"exposure -100: 254", X, 0, 0, 0, -100, Grey(254), Grey(251)},
        {"exposure -100: 255", X, 0, 0, 0, -100, Grey(255), Grey(255)},
        {"exposure 512: 64", X, 0, 0, 0, 512, Grey(64), Grey(228)},
        {"exposure 512: 128", X, 0, 0, 0, 512, Grey(128), Grey(252)},
        {"exposure -255: 255", X, 0, 0, 0, -255, Grey(255), Grey(255)},
        {"exposure 0 is the identity", X, 0, 0, 0, 0, {17, 128, 250}, {17, 128, 250}},
        {"conversion skips exposure 0",
         Pass::Conversion,
         255,
         0,
         255,
         0,
         {17, 128, 250},
         {17, 128, 250}},
        {"conversion, exposure only", Pass::Conversion, 255, 0, 255, 100, Grey(128), Grey(196)},
        // The preview runs the colour pass too, so it is one level darker.
        {"conversion, exposure only, white", Pass::Conversion, 255, 0, 255, 100, Grey(255),
         Grey(255)},
        {"preview, exposure only, white", Pass::Preview, 255, 0, 255, 100, Grey(255), Grey(254)},
        {"preview, all neutral", Pass::Preview, 255, 0, 255, 0, Grey(128), Grey(128)},
        {"preview, exposure 0 runs and keeps",
         Pass::Preview,
         256,
         0,
         256,
         0,
         {17, 128, 250},
         {17, 128, 250}},
    };
    // Each case is checked on its own, so one wrong value does not hide the others.
    for (const Case& k : cases) EXPECT_EQ(RunCase(k), k.out) << k.what;
}

// Exposure 1 moves the levels between 97 and 169 by one, but not all of
// them: e = round((1 - t) * 256) is 2 up to level 160 and 3 above, and
// floor(e * (255 - i) / 256) reaches 1 only up to 127 with e = 2.
TEST(Adjustments, ExposureOfOneMovesTwoBandsOfMiddleLevels) {
    // The curve for -1 mirrors the one for +1, but its two lowered bands start one level lower, at
    // 96 and at 160, than the raised bands at 97 and 161.
    const auto up = BuildExposureTable(1.0f);
    const auto down = BuildExposureTable(-1.0f);
    for (int i = 0; i < 256; ++i) {
        const bool raised = (i >= 97 && i <= 127) || (i >= 161 && i <= 169);
        const bool lowered = (i >= 96 && i <= 127) || (i >= 160 && i <= 169);
        EXPECT_EQ(up[i], i + (raised ? 1 : 0)) << i;
        EXPECT_EQ(down[i], i - (lowered ? 1 : 0)) << i;
    }
    // Whatever the exposure, even far out of range at ±1e9, black and white stay fixed at 0 and
    // 255.
    for (float e : {-255.0f, -1.0f, 37.0f, 512.0f, -1e9f, 1e9f}) {
        const auto t = BuildExposureTable(e);
        EXPECT_EQ(t[0], 0) << e;
        EXPECT_EQ(t[255], 255) << e;
    }
}

// The contrast table built for 100 is the same as the one for 99, so the steep curve around 170 in
// the contrast-100 cases above is 99's curve as well.
TEST(Adjustments, ContrastOf100IsContrastOf99) {
    EXPECT_EQ(BuildColorTables(256, 100, 256).Contrast, BuildColorTables(256, 99, 256).Contrast);
}

// A direct per-pixel reading of the algorithm, with explicit clamps and no
// fused tables, against which the fast passes are checked on whole frames.
QImage Reference(QImage img, int b, int c, int s, int e, bool colors, bool exposure) {
    // img arrives as a copy and scanLine detaches it, so the caller's source frame is left as it
    // was and can be reused for every value.
    const TColorTables t = BuildColorTables(b, c, s);
    const auto curve = BuildExposureTable(float(e));
    for (int y = 0; y < img.height(); ++y) {
        uchar* p = img.scanLine(y);
        // Pixels are taken as 3 bytes with no alpha, which holds for BGR888 and RGB888. Rows are
        // reached through scanLine, so any padding at the end of a row is skipped. Channel order
        // does not matter, because every channel goes through the same tables.
        for (int x = 0; x < img.width(); ++x, p += 3) {
            if (colors) {
                // Grey is indexed by the sum of the three channels (0 to 765), so the grey part is
                // shared by the whole pixel. Each channel then adds its own Saturation offset, is
                // clamped to 0..255, and is mapped through Level.
                const int g = t.Grey[p[0] + p[1] + p[2]];
                for (int ch = 0; ch < 3; ++ch)
                    p[ch] = t.Level[std::clamp(g + t.Saturation[p[ch]], 0, 255)];
            }
            // Exposure is applied after the colour step, which is the order the fast passes must
            // reproduce.
            if (exposure)
                for (int ch = 0; ch < 3; ++ch) p[ch] = curve[p[ch]];
        }
    }
    return img;
}

TEST(Adjustments, FastPassesMatchThePlainAlgorithmOnWholeFrames) {
    struct Values {
        int b, c, s, e;
    };
    // The values include the neutral 255/0/255/0, where the conversion runs nothing, extreme ends
    // such as 0/-100 and 512/99, and a saturation far out of range (100000).
    const Values values[] = {{255, 0, 255, 0}, {300, 20, 255, 0},   {255, 0, 256, -40},
                             {200, -30, 0, 0}, {512, 99, 512, 255}, {0, -100, 128, -255},
                             {256, 0, 256, 1}, {400, 60, 700, 90},  {255, 0, 100000, 5}};
    // Odd width: rows carry padding, so the row-by-row paths run too.
    for (QImage::Format f : {QImage::Format_BGR888, QImage::Format_RGB888}) {
        const QImage src = test::Noise(37, 23, 7, f);
        for (const Values& v : values) {
            // The conversion runs each pass only when it is needed: the colour pass when
            // ColorPassRuns is true, and exposure when e is not 0.
            const bool colors = ColorPassRuns(v.b, v.c, v.s), expo = v.e != 0;
            QImage conv = src;
            ApplyConversionAdjustments(conv, v.b, v.c, v.s, v.e);
            EXPECT_TRUE(test::SamePixels(conv, Reference(src, v.b, v.c, v.s, v.e, colors, expo)))
                << v.b << "/" << v.c << "/" << v.s << "/" << v.e;
            QImage prev = src;
            ApplyPreviewAdjustments(prev, v.b, v.c, v.s, v.e);
            // The preview runs both passes as soon as either one is needed, so its reference runs
            // both or neither. This is why, in the case table, the preview with exposure 100 at
            // 255/0/255 gives 254 for white.
            const bool any = colors || expo;
            EXPECT_TRUE(test::SamePixels(prev, Reference(src, v.b, v.c, v.s, v.e, any, any)))
                << "preview " << v.b << "/" << v.c << "/" << v.s << "/" << v.e;
        }
    }
    // A padless frame (width * 3 a multiple of 4) goes through as one run.
    const QImage wide = test::Noise(64, 9, 3);
    // The default format from Noise at width 64 gives 192 bytes per row with no padding, so the
    // whole frame is mapped as one run of bytes.
    QImage out = wide;
    AdjustExposure(out, 77.0f);
    EXPECT_TRUE(test::SamePixels(out, Reference(wide, 0, 0, 0, 77, false, true)));
}

TEST(Adjustments, VectorAndPortableTablePassesAgree) {
    if (!detail::VectorPathAvailable())
        GTEST_SKIP() << "no AVX-512 VBMI here: both passes would be the portable loop";
    const auto table = BuildExposureTable(-70.0f);
    // The widths include 1 and 21 (shorter than one vector), 64, and 333 (several vectors with a
    // remainder).
    for (int w : {1, 21, 64, 333}) {
        const QImage src = test::Noise(w, 5, uint32_t(w));
        QImage vec = src, portable = src;
        // The last argument chooses between the vector path (true) and the portable loop (false).
        // Both must match each other and the exposure-only reference.
        detail::MapChannelBytes(vec, table, true);
        detail::MapChannelBytes(portable, table, false);
        EXPECT_TRUE(test::SamePixels(vec, portable)) << w;
        EXPECT_TRUE(test::SamePixels(vec, Reference(src, 0, 0, 0, -70, false, true))) << w;
    }
}

// The vector colour pass works on 32 pixels at a time with masked ends, so
// widths around multiples of 32 and rows with and without padding matter;
// saturations around its 16-bit limits and the clamped table pass too.
TEST(Adjustments, VectorColourPassMatchesThePortableLoopAndTheAlgorithm) {
    if (!detail::VectorPathAvailable())
        GTEST_SKIP() << "no AVX-512 VBMI here: both passes would be the portable loop";
    struct Values {
        int b, c, s, e;
    };
    // The saturations 16384, 16385, 65535 and 100000 sit at and past the limits of the vector
    // pass's 16-bit arithmetic. 254, 257, 0 and 1 test the steps around neutral and the fully grey
    // end.
    const Values values[] = {{300, 20, 300, 60},  {255, 0, 0, 0},        {0, -100, 1, -255},
                             {512, 99, 512, 512}, {256, 0, 254, 0},      {200, -40, 257, 3},
                             {255, 0, 16384, 0},  {270, 10, 16385, -20}, {255, 0, 65535, 9},
                             {255, 0, 100000, 0}};
    // The widths 31, 32, 33, 64 and 65 fall on either side of the vector pass's 32-pixel blocks,
    // and 1 and 333 check a lone pixel and a long row with a remainder.
    for (int w : {1, 31, 32, 33, 64, 65, 333}) {
        for (int h : {1, 4}) {
            const QImage src = test::Noise(w, h, uint32_t(w * 10 + h));
            for (const Values& v : values) {
                // A preview plan always runs both passes, so the expected frame is the reference
                // with both passes on.
                const TAdjustPlan plan = TAdjustPlan::ForPreview(v.b, v.c, v.s, v.e);
                QImage vec = src, portable = src;
                // The arguments are the pixels, the stride, the width, the rows from 0 to h, and
                // the vector flag.
                plan.ApplyRows(vec.bits(), vec.bytesPerLine(), w, 0, h, true);
                plan.ApplyRows(portable.bits(), portable.bytesPerLine(), w, 0, h, false);
                const QImage expected = Reference(src, v.b, v.c, v.s, v.e, true, true);
                EXPECT_TRUE(test::SamePixels(vec, expected))
                    << w << "x" << h << " " << v.b << "/" << v.c << "/" << v.s << "/" << v.e;
                EXPECT_TRUE(test::SamePixels(portable, expected))
                    << w << "x" << h << " " << v.b << "/" << v.c << "/" << v.s << "/" << v.e;
            }
        }
    }
}

// Bands of rows on worker threads give the frame the single thread gives,
// for odd sizes, more bands than a frame has rows, and padded rows.
TEST(Adjustments, BandsOnWorkersMatchOneThread) {
    struct Size {
        int w, h;
    };
    // Heights 3 and 2 are fewer rows than four bands, and the odd widths 333, 1279 and 65537 leave
    // padding at the end of each row.
    const Size sizes[] = {{333, 331}, {1279, 721}, {65537, 3}, {40000, 2}};
    // The worker pools are built once and reused for every size and plan.
    TBandWorkers one(1), two(2), four(4);
    for (const Size& z : sizes) {
        const QImage src = test::Noise(z.w, z.h, uint32_t(z.w + z.h));
        for (const TAdjustPlan& plan : {TAdjustPlan::ForConversion(300, 20, 300, 60),
                                        TAdjustPlan::ForConversion(255, 0, 255, -80),
                                        TAdjustPlan::ForConversion(255, 0, 90000, 0)}) {
            QImage single = src;
            // The single-band result is the baseline that every split must reproduce exactly.
            plan.Apply(single, &one);
            for (TBandWorkers* workers : {&two, &four}) {
                QImage split = src;
                plan.Apply(split, workers);
                EXPECT_TRUE(test::SamePixels(split, single))
                    << z.w << "x" << z.h << " in " << workers->Bands() << " bands";
            }
        }
    }
}

TEST(Adjustments, OtherPixelFormatsMapTheirChannelsThroughTheSameTables) {
    const QImage src = test::Noise(16, 8, 11);
    QImage expected = src;
    ApplyConversionAdjustments(expected, 320, 25, 300, 40);
    // The RGB32 copy must keep its own format and still come out with the same pixels as the
    // 3-byte frame, which shows that it goes through the same tables.
    QImage rgb32 = src.convertToFormat(QImage::Format_RGB32);
    ApplyConversionAdjustments(rgb32, 320, 25, 300, 40);
    EXPECT_EQ(rgb32.format(), QImage::Format_RGB32);
    EXPECT_TRUE(test::SamePixels(rgb32, expected));
}

}  // namespace
}  // namespace fw::effects
