/*
 * Lists an encoder record's fields as text, each compared against a default-constructed record of
 * its type.
 */
#include "jobs/OptionsText.h"

#include "engine/RecordFields.h"

namespace fw {

QStringList DescribeInputOptions(const engine::TInputOptions& in) {
    return engine::InputFields().Changed(in, {});
}

QStringList DescribeOutputOptions(const engine::TOutputOptions& out) {
    return engine::OutputFields().Changed(out, {});
}

}  // namespace fw
