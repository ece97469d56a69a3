// The parameter bounds (profiles/ParameterBounds.h) applied to an encoder's
// output record as a whole: what the command line's --out fields, and the
// extra options among them, may ask for, and what the conversion's records
// may ask of the output's encoders and container.
#pragma once

#include "engine/EngineTypes.h"

#include <QSize>
#include <QString>

namespace fw {

// Empty when every set field is within bounds and taken by the output's
// encoders and container; otherwise the message that refuses the first one
// that is not ("FrameRate=100000 is out of range: ...", "MP3 takes ...").
// Fields that are not set (-1, empty) are not checked, and neither are texts
// the engine cannot read (it refuses those itself).
QString CheckOutputBounds(const engine::TOutputOptions& out);

// What the output's encoders and container take (DV's picture sizes, sample
// rates, channel counts, MPEG audio's bit rates), for the record as the
// engine will read it. `picture` is the size the encoder gets when the
// record's frame size is not it (a letterbox pads the scaled picture);
// empty: the record's. Empty when taken, else the message that refuses it.
QString CheckEncoderLimits(const engine::TOutputOptions& out, const QSize& picture = {});

}  // namespace fw
