// The session's cost of sealed files is chosen off the windows' thread, after the loop runs,
// by a real measurement on this machine.
#include "ui/services/SealedCostChoiceJob.h"

#include "cipher/SessionWriting.h"

#include <QTest>
#include <gtest/gtest.h>

namespace umbravue::ui {
namespace {

TEST(SealedCostChoiceJob, ChoosesTheSessionsCostInTheBackgroundAtLeastTheDefault)
{
    cipher::SessionWriting writing;
    auto* job = new SealedCostChoiceJob(nullptr, writing, 0);
    bool chosen = false;
    QObject::connect(job, &SealedCostChoiceJob::chosen, [&chosen] { chosen = true; });
    EXPECT_EQ(writing.sealedParams, cipher::DefaultSealedParams);  // nothing before the loop
    ASSERT_TRUE(QTest::qWaitFor([&chosen] { return chosen; }, 60000));
    const cipher::SealedParams params = writing.sealedParams;
    EXPECT_TRUE(cipher::isAcceptedSealedParams(params));
    EXPECT_GE(params.memoryKiB, cipher::DefaultSealedParams.memoryKiB);
    EXPECT_GE(std::uint64_t{params.passes} * params.memoryKiB,
              std::uint64_t{cipher::DefaultSealedParams.passes} *
                  cipher::DefaultSealedParams.memoryKiB);
    delete job;

    // Gone while it measures, it waits for the measurement and hands nothing over.
    cipher::SessionWriting other;
    auto* early = new SealedCostChoiceJob(nullptr, other, 0);
    QTest::qWait(20);
    delete early;
    QTest::qWait(50);
    EXPECT_EQ(other.sealedParams, cipher::DefaultSealedParams);
}

}  // namespace
}  // namespace umbravue::ui
