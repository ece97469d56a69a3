// The parameter bounds (profiles/ParameterBounds.h) applied to an encoder's
// output record as a whole: what the command line's --out fields, and the
// extra options among them, may ask for.
#pragma once

#include "engine/EngineTypes.h"

#include <QString>

namespace fw {

// The encoder that will write the output's video (audio): the record's codec,
// the one a vcd/svcd/dvd target sets, or else the default of the container
// named by the format or the file's extension. Empty when none is known.
QString VideoEncoderOf(const engine::TOutputOptions& out);
QString AudioEncoderOf(const engine::TOutputOptions& out);

// Empty when every set field is within bounds; otherwise the message that
// refuses the first one that is not, naming it ("FrameRate=100000 is out of
// range: ..."). Fields that are not set (-1, empty) are not checked, and
// neither are texts the engine cannot read (it refuses those itself).
QString CheckOutputBounds(const engine::TOutputOptions& out);

}  // namespace fw
