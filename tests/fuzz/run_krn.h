#pragma once
// krn run in-process by the fuzz targets, its output kept.

#include <sstream>
#include <string>
#include <vector>

#include "tools/krn/krn.h"

namespace karuno::fuzzing {

struct KrnRun {
    int code = 0;
    std::string out, err;
};

inline KrnRun RunKrn(const std::vector<std::string>& args) {
    std::istringstream in;
    std::ostringstream out, err;
    krn::Streams streams{in, out, err, false};
    KrnRun run;
    run.code = krn::RunKrn(args, streams);
    run.out = out.str();
    run.err = err.str();
    return run;
}

}  // namespace karuno::fuzzing
