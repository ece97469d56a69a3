// The order of the filter chains: crop, scale, aspect, the caller's filters
// (letterbox pads computed for the scaled picture), frame rate, the encoder's
// picture format; sound cut, caller's filters, volume, resync, format.
#include "engine/FilterChains.h"

#include <gtest/gtest.h>

namespace fw::engine {
namespace {

// Each case names a spec and the exact chain it must give, so any change of order or spelling
// fails. In "every step" the margins top 2, bottom 4, left 6 and right 8 become w=iw-(6+8)=iw-14,
// h=ih-(2+4)=ih-6, x=6 (left) and y=2 (top). The caller's pad passes through unchanged between
// setdar and fps.
TEST(FilterChains, VideoChainOrder) {
    struct Case {
        const char* name;
        TVideoChainSpec spec;
        const char* chain;
    };
    TVideoChainSpec all;
    // The comma operator chains the assignments, one spec field each.
    all.CropTop = 2, all.CropBottom = 4, all.CropLeft = 6, all.CropRight = 8;
    all.Width = 320, all.Height = 180;
    all.Aspect = "16:9";
    all.Filters = "pad=320:240:0:30";
    all.RateNum = 30000, all.RateDen = 1001;
    all.FormatFilter = "format=pix_fmts=yuv420p";
    TVideoChainSpec open = all;
    // With the encoder's size and format set, the expected chain gets a second scale, to 320x240,
    // after fps and before the format filter.
    open.EncoderWidth = 320, open.EncoderHeight = 240, open.EncoderPixelFormat = "yuv420p";
    TVideoChainSpec variable = all;
    // A zero rate numerator is a variable rate: the expected chain has no fps step at all.
    variable.RateNum = 0;
    // Square pixels stay exactly square where the ratio needs more than the
    // filter's default precision.
    TVideoChainSpec odd;
    // 322:240 reduces to 161/120, and the expected setdar carries max=161, the reduced numerator.
    odd.Width = 322, odd.Height = 240;
    odd.Aspect = "322:240";
    TVideoChainSpec decimal;
    // A decimal ratio goes into setdar as written, with no reduction to a fraction.
    decimal.Aspect = "1.7778";
    TVideoChainSpec halfCrop;
    halfCrop.CropLeft = 10;
    // Width without Height gives no scale, while a single margin still gives a crop with zeros for
    // the other sides: w=iw-10:h=ih-0:x=10:y=0.
    halfCrop.Width = 320;  // a size needs both sides
    const Case cases[] = {
        {"nothing asked", {}, ""},
        {"every step", all,
         "crop=w=iw-14:h=ih-6:x=6:y=2,scale=320:180:flags=bicubic,setdar=dar=16/9,"
         "pad=320:240:0:30,fps=fps=30000/1001,format=pix_fmts=yuv420p"},
        {"encoder open: its size and format are held", open,
         "crop=w=iw-14:h=ih-6:x=6:y=2,scale=320:180:flags=bicubic,setdar=dar=16/9,"
         "pad=320:240:0:30,fps=fps=30000/1001,scale=320:240:flags=bicubic,"
         "format=pix_fmts=yuv420p"},
        {"variable rate", variable,
         "crop=w=iw-14:h=ih-6:x=6:y=2,scale=320:180:flags=bicubic,setdar=dar=16/9,"
         "pad=320:240:0:30,format=pix_fmts=yuv420p"},
        {"one margin, no size", halfCrop, "crop=w=iw-10:h=ih-0:x=10:y=0"},
        {"a ratio beyond 100", odd, "scale=322:240:flags=bicubic,setdar=dar=161/120:max=161"},
        {"a decimal ratio", decimal, "setdar=dar=1.7778"},
    };
    // The streamed name tells which case failed.
    for (const Case& c : cases) EXPECT_EQ(VideoFilterChain(c.spec), c.chain) << c.name;
}

// A pad that adds no border is left out (the filter would copy every frame);
// one whose input size is not known for sure is kept.
TEST(FilterChains, PadsWithoutABorderAreLeftOut) {
    // A width and height of 0 mean no scale is asked for; a source size of 0x0 means it is
    // unknown.
    struct Case {
        const char* name;
        int sourceW, sourceH, width, height;
        const char* filters;
        const char* chain;
    };
    // In "after the scale", 1920x1080 scaled to 1280x720 makes pad=1280:720:0:0 a no-op, so only
    // the scale remains. A crop before the pad changes the size in a way the chain does not
    // follow, so that pad stays even though it matches the source. An explicit black colour is
    // dropped along with the pad, but red is kept.
    const Case cases[] = {
        {"after the scale", 1920, 1080, 1280, 720, "pad=1280:720:0:0",
         "scale=1280:720:flags=bicubic"},
        {"at the source size, black", 640, 480, 0, 0, "pad=640:480:0:0:black", ""},
        {"a border is kept", 640, 480, 0, 0, "pad=640:490:0:5", "pad=640:490:0:5"},
        {"another size is kept", 640, 480, 0, 0, "pad=641:480:0:0", "pad=641:480:0:0"},
        {"source size unknown", 0, 0, 0, 0, "pad=640:480:0:0", "pad=640:480:0:0"},
        {"after the caller's scale", 640, 480, 0, 0, "scale=320:240,pad=320:240:0:0",
         "scale=320:240"},
        {"after a filter of unknown size", 640, 480, 0, 0, "crop=320:240:0:0,pad=640:480:0:0",
         "crop=320:240:0:0,pad=640:480:0:0"},
        {"a colour other than black is kept", 640, 480, 0, 0, "pad=640:480:0:0:red",
         "pad=640:480:0:0:red"},
    };
    for (const Case& c : cases) {
        TVideoChainSpec spec;
        spec.SourceWidth = c.sourceW, spec.SourceHeight = c.sourceH;
        spec.Width = c.width, spec.Height = c.height;
        spec.Filters = c.filters;
        EXPECT_EQ(VideoFilterChain(spec), c.chain) << c.name;
    }
}

// A hook that takes scaled pictures goes between the scale and the rest of
// the chain, and only where the picture shrinks; split there, the two parts
// are the whole chain.
TEST(FilterChains, ChainSplitsAtTheScaleWhenThePictureShrinks) {
    // kept is the source area left after the margins, or an empty rect when it cannot be known or
    // is empty.
    struct Case {
        const char* name;
        int sourceW, sourceH, top, bottom, left, right, width, height;
        bool shrinks;
        QRect kept;
    };
    // For "cropped, then smaller", 1920x1080 less 60+60 rows and 80+80 columns leaves 1760x960 at
    // (80,60), and 320x180 is smaller. A 640x400 crop scaled to 640x400 does not shrink. In the
    // last case the left edge is 1000000000 and the width is 2000000000-1000000000+1000000000, so
    // the far edge passes INT_MAX and the expected rect is empty.
    const Case cases[] = {
        {"1080p to 320x180", 1920, 1080, 0, 0, 0, 0, 320, 180, true, {0, 0, 1920, 1080}},
        {"cropped, then smaller", 1920, 1080, 60, 60, 80, 80, 320, 180, true, {80, 60, 1760, 960}},
        {"one side smaller, the other kept",
         640,
         480,
         0,
         0,
         0,
         0,
         640,
         240,
         true,
         {0, 0, 640, 480}},
        {"the crop's own size", 640, 480, 40, 40, 0, 0, 640, 400, false, {0, 40, 640, 400}},
        {"larger", 320, 240, 0, 0, 0, 0, 640, 480, false, {0, 0, 320, 240}},
        {"one side larger", 640, 480, 0, 0, 0, 0, 320, 960, false, {0, 0, 640, 480}},
        {"no scale", 640, 480, 0, 0, 0, 0, 0, 0, false, {0, 0, 640, 480}},
        {"source size unknown", 0, 0, 0, 0, 0, 0, 320, 240, false, {}},
        {"margins leave nothing", 640, 480, 240, 240, 0, 0, 320, 240, false, {}},
        {"far edge past the largest int",
         2000000000,
         480,
         0,
         0,
         1000000000,
         -1000000000,
         320,
         240,
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVideoChainSpec spec;
        spec.SourceWidth = c.sourceW, spec.SourceHeight = c.sourceH;
        spec.CropTop = c.top, spec.CropBottom = c.bottom;
        spec.CropLeft = c.left, spec.CropRight = c.right;
        spec.Width = c.width, spec.Height = c.height;
        // Every stage is filled in, so the split has filters on both sides of the scale.
        spec.Aspect = "4:3";
        // With 320x180 this gives "pad=320:180:0:0,pad=320:200:0:10": a borderless pad that the
        // scale makes redundant, then one with a real border.
        spec.Filters =
            QString("pad=%1:%2:0:0,pad=%1:%3:0:10").arg(c.width).arg(c.height).arg(c.height + 20);
        spec.RateNum = 25, spec.RateDen = 1;
        spec.FormatFilter = "format=pix_fmts=yuv420p";
        EXPECT_EQ(ShrinksPicture(spec), c.shrinks);
        EXPECT_EQ(KeptRect(spec), c.kept);
        // The head runs up to the scale and the rest is the chain of the spec as it stands after
        // the scale. Joined with a comma they must equal the full chain; an empty head means the
        // rest alone must equal it.
        const QString head = VideoScaleChain(spec);
        const QString rest = VideoFilterChain(AfterScale(spec));
        EXPECT_EQ(head.isEmpty() ? rest : head + ',' + rest, VideoFilterChain(spec));
        // Cropping and scaling belong to the head only.
        EXPECT_FALSE(rest.contains("crop") || rest.contains("scale"));
    }
}

// The audio order is atrim, the caller's filters, volume, aresample, then aformat last. Volume 512
// becomes 2.000000, so 256 is unity.
TEST(FilterChains, AudioChainOrderAndSourceArguments) {
    TAudioChainSpec s;
    s.SampleFormat = "fltp";
    s.SampleRate = 44100;
    s.ChannelLayout = "stereo";
    // With only the output format given, the chain is that single aformat.
    EXPECT_EQ(AudioFilterChain(s),
              "aformat=sample_fmts=fltp:sample_rates=44100:channel_layouts=stereo");
    s.StartSeconds = "3.000000";
    s.EndSeconds = "5.500000";
    s.Filters = "highpass=f=200";
    s.Volume = 512;
    s.Resync = 1;
    EXPECT_EQ(AudioFilterChain(s),
              "atrim=start=3.000000:end=5.500000,highpass=f=200,volume=volume=2.000000,"
              "aresample=async=1,aformat=sample_fmts=fltp:sample_rates=44100:"
              "channel_layouts=stereo");
    s.Volume = 256;  // unchanged volume adds no filter
    s.Resync = 0;
    // Clearing the start leaves atrim with its end alone.
    s.StartSeconds.clear();
    EXPECT_EQ(AudioFilterChain(s),
              "atrim=end=5.500000,highpass=f=200,aformat=sample_fmts=fltp:sample_rates=44100:"
              "channel_layouts=stereo");

    TVideoSourceSpec v;
    v.Width = 640, v.Height = 480, v.PixelFormat = 0, v.TimeBaseDen = 90000;
    // A negative aspect numerator comes out as pixel_aspect=0/1. With no rate set, the arguments
    // carry frame_rate=25/1.
    v.AspectNum = -1;  // unknown pixel aspect
    EXPECT_EQ(VideoSourceArgs(v),
              "video_size=640x480:pix_fmt=0:time_base=1/90000:pixel_aspect=0/1:frame_rate=25/1");
    // The three numbers come out as time_base=1/48000 and sample_rate=48000.
    TAudioSourceSpec a{1, 48000, 48000, "s16", "mono"};
    EXPECT_EQ(AudioSourceArgs(a),
              "time_base=1/48000:sample_rate=48000:sample_fmt=s16:channel_layout=mono");
}

}  // namespace
}  // namespace fw::engine
