#include "platform/jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Sets VLMSETUP_JOBS (unset for nullptr) for the life of the object.
class JobsVariable {
  public:
    explicit JobsVariable(const char* value) {
        if (const char* old = std::getenv("VLMSETUP_JOBS")) saved_ = old, had_ = true;
        if (value)
            ::setenv("VLMSETUP_JOBS", value, 1);
        else
            ::unsetenv("VLMSETUP_JOBS");
    }
    ~JobsVariable() {
        if (had_)
            ::setenv("VLMSETUP_JOBS", saved_.c_str(), 1);
        else
            ::unsetenv("VLMSETUP_JOBS");
    }

  private:
    std::string saved_;
    bool had_ = false;
};

TEST(JobsTest, UsableCoresIsAtLeastOne) {
    EXPECT_GE(vlm::usableCores(), 1u);
}

TEST(JobsTest, ExpansionJobsFromTheVariableOrTheCores) {
    const unsigned fallback = std::min(vlm::usableCores(), vlm::kDefaultJobsCap);
    struct Case {
        const char* value;
        unsigned jobs; // 0: the default
        bool problem;
    };
    const Case cases[] = {
        {nullptr, 0, false}, {"", 0, false},   {"1", 1, false}, {"8", 8, false},
        {"64", 64, false},   {"065", 0, true}, {"65", 0, true}, {"0", 0, true},
        {"-2", 0, true},     {"4x", 0, true},  {" 4", 0, true}, {"99999999999999999999", 0, true},
    };
    for (const Case& c : cases) {
        JobsVariable set(c.value);
        std::string problem;
        EXPECT_EQ(vlm::expansionJobs(&problem), c.jobs ? c.jobs : fallback)
            << (c.value ? c.value : "(unset)");
        EXPECT_EQ(!problem.empty(), c.problem) << (c.value ? c.value : "(unset)");
        if (c.problem) {
            EXPECT_NE(problem.find("VLMSETUP_JOBS="), std::string::npos);
        }
    }
}

} // namespace
