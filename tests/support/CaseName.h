#ifndef OLMTOOL_TESTS_SUPPORT_CASENAME_H
#define OLMTOOL_TESTS_SUPPORT_CASENAME_H

#include <string>

namespace testsupport {

// Names each row of a table of test cases after its `name` field, so that the
// test's own name says which row failed.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const
    {
        return std::string(info.param.name);
    }
};

}  // namespace testsupport

#endif
