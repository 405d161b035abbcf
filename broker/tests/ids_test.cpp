// The command-identifier broker: which global identifier each pair gets,
// translation back, release, exhaustion of the reserved range.
#include <gtest/gtest.h>
#include <MessageBroker.h>
#include <vector>

namespace {

const HINSTANCE A = (HINSTANCE)0x10000000;
const HINSTANCE B = (HINSTANCE)0x20000000;
const HINSTANCE C = (HINSTANCE)0x30000000;

class IdsTest : public ::testing::Test
{
protected:
    void SetUp() override { CMessageBroker::FreeMemory(); }
    void TearDown() override { CMessageBroker::FreeMemory(); }

    static void ExpectRecord(UINT global, UINT local, HINSTANCE module, int refs)
    {
        CLocalID* p = CMessageBroker::GetLocalID(global);
        ASSERT_NE(p, nullptr) << std::hex << global;
        EXPECT_EQ(p->m_nLocalID, local) << std::hex << global;
        EXPECT_EQ(p->m_hResource, module) << std::hex << global;
        EXPECT_EQ(p->m_nRefCount, refs) << std::hex << global;
        EXPECT_EQ(CMessageBroker::GetGlobalID(local, module), global);
    }
};

// One registration after another on an empty broker: what each gets.
struct Step
{
    UINT local;
    HINSTANCE module;
    UINT global;
};

struct SequenceCase
{
    const char* label;
    std::vector<Step> steps;
};

void PrintTo(const SequenceCase& c, std::ostream* os)
{
    *os << c.label;
}

class SequenceTest : public IdsTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(SequenceTest, GlobalIdentifiers)
{
    for (const Step& s : GetParam().steps)
        EXPECT_EQ(CMessageBroker::RegisterCmdMsg(s.local, s.module), s.global)
            << std::hex << s.local << " " << s.module;
    for (const Step& s : GetParam().steps)
    {
        CLocalID* p = CMessageBroker::GetLocalID(s.global);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_nLocalID, s.local);
        EXPECT_EQ(p->m_hResource, s.module);
        EXPECT_EQ(CMessageBroker::GetGlobalID(s.local, s.module), s.global);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SequenceTest, ::testing::Values(
    SequenceCase{"FreeNumberIsItsOwnGlobal", {{100, A, 100}, {101, A, 101}, {0xE000, A, 0xE000}}},
    SequenceCase{"TakenNumberGetsFirstOfRange", {{0x8011, A, 0x8011}, {0x8011, B, 0x8000}}},
    SequenceCase{"TakenNumbersFillTheRange",
                 {{5, A, 5}, {5, B, 0x8000}, {5, C, 0x8001}, {6, A, 6}, {6, B, 0x8002}}},
    // (0x8011, B) holds 0x8000: (0x8000, B) is another pair and needs its own.
    SequenceCase{"PairHoldingANumberIsNotTakenOver",
                 {{0x8011, A, 0x8011}, {0x8011, B, 0x8000}, {0x8000, B, 0x8001}}},
    // 57636 lies beyond the range: free, it is its own; taken, from the range.
    SequenceCase{"OutsideRange", {{57636, A, 57636}, {57636, B, 0x8000}}},
    // A local number inside the range that is already its own global is skipped.
    SequenceCase{"RangeSkipsUsedNumbers", {{0x8000, A, 0x8000}, {0x8001, A, 0x8001},
                                           {0x8000, B, 0x8002}}}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.label); });

TEST_F(IdsTest, RegisteringAPairAgainCountsAndDeregisteringReleases)
{
    EXPECT_EQ(CMessageBroker::RegisterCmdMsg(0x8011, A), 0x8011u);
    EXPECT_EQ(CMessageBroker::RegisterCmdMsg(0x8011, A), 0x8011u);
    ExpectRecord(0x8011, 0x8011, A, 2);

    EXPECT_TRUE(CMessageBroker::DeregisterCmdMsg(0x8011u));
    ExpectRecord(0x8011, 0x8011, A, 1);
    EXPECT_TRUE(CMessageBroker::DeregisterCmdMsg(0x8011u));
    EXPECT_EQ(CMessageBroker::GetLocalID(0x8011), nullptr);
    EXPECT_EQ(CMessageBroker::GetGlobalID(0x8011, A), 0u);
    EXPECT_FALSE(CMessageBroker::DeregisterCmdMsg(0x8011u));

    // The number is free again, for anybody.
    EXPECT_EQ(CMessageBroker::RegisterCmdMsg(0x8011, B), 0x8011u);
}

TEST_F(IdsTest, DeregisterByPairRemovesTheRecordWhereverItIsStored)
{
    CMessageBroker::RegisterCmdMsg(0x8011, A);
    CMessageBroker::RegisterCmdMsg(0x8011, B);   // stored under 0x8000
    CMessageBroker::RegisterCmdMsg(0x8011, B);

    EXPECT_FALSE(CMessageBroker::DeregisterCmdMsg(0x8011, C));
    EXPECT_FALSE(CMessageBroker::DeregisterCmdMsg(0x8000, B));
    EXPECT_TRUE(CMessageBroker::DeregisterCmdMsg(0x8011, B));
    ExpectRecord(0x8000, 0x8011, B, 1);
    EXPECT_TRUE(CMessageBroker::DeregisterCmdMsg(0x8011, B));
    EXPECT_EQ(CMessageBroker::GetLocalID(0x8000), nullptr);
    EXPECT_EQ(CMessageBroker::GetGlobalID(0x8011, B), 0u);
    ExpectRecord(0x8011, 0x8011, A, 1);

    // The freed number is handed out again first.
    EXPECT_EQ(CMessageBroker::GetUniqueID(), 0x8000u);
    EXPECT_EQ(CMessageBroker::RegisterCmdMsg(0x8011, C), 0x8000u);
}

TEST_F(IdsTest, UnknownIdentifiersAndPairs)
{
    EXPECT_EQ(CMessageBroker::GetLocalID(1234), nullptr);
    EXPECT_EQ(CMessageBroker::GetGlobalID(1234, A), 0u);
    EXPECT_FALSE(CMessageBroker::DeregisterCmdMsg(1234u));
    EXPECT_FALSE(CMessageBroker::DeregisterCmdMsg(1234, A));
    CMessageBroker::RegisterCmdMsg(1234, A);
    EXPECT_EQ(CMessageBroker::GetGlobalID(1234, B), 0u);
    EXPECT_FALSE(CMessageBroker::DeregisterCmdMsg(1234, B));
    ExpectRecord(1234, 1234, A, 1);
}

TEST_F(IdsTest, IdentifierZeroIsNeverRegistered)
{
    // 0 means "not registered": a record for it could never be found again.
    EXPECT_EQ(CMessageBroker::RegisterCmdMsg(0, A), 0u);
    EXPECT_EQ(CMessageBroker::RegisterCmdMsg(0, A), 0u);
    EXPECT_EQ(CMessageBroker::GetLocalID(0), nullptr);
    EXPECT_EQ(CMessageBroker::GetUniqueID(), 0x8000u);
}

TEST_F(IdsTest, ExhaustedRangeRegistersNothing)
{
    // Every number of the range is its own pair's global identifier.
    for (UINT id = CMessageBroker::FirstUniqueID; id <= CMessageBroker::LastUniqueID; id++)
        ASSERT_EQ(CMessageBroker::RegisterCmdMsg(id, A), id);
    EXPECT_EQ(CMessageBroker::GetUniqueID(), 0u);

    // A taken local number finds no free one; a free local number still works.
    EXPECT_EQ(CMessageBroker::RegisterCmdMsg(0x8000, B), 0u);
    EXPECT_EQ(CMessageBroker::GetGlobalID(0x8000, B), 0u);
    EXPECT_EQ(CMessageBroker::RegisterCmdMsg(42, B), 42u);
    EXPECT_EQ(CMessageBroker::RegisterCmdMsg(42, C), 0u);
    ExpectRecord(0x8000, 0x8000, A, 1);

    // One number given back is the one handed out next.
    EXPECT_TRUE(CMessageBroker::DeregisterCmdMsg(0x9234u));
    EXPECT_EQ(CMessageBroker::GetUniqueID(), 0x9234u);
    EXPECT_EQ(CMessageBroker::RegisterCmdMsg(42, C), 0x9234u);
    ExpectRecord(0x9234, 42, C, 1);
}

TEST_F(IdsTest, FreeMemoryForgetsEverything)
{
    CMessageBroker::RegisterCmdMsg(0x8011, A);
    CMessageBroker::RegisterCmdMsg(0x8011, B);
    CMessageBroker::RegisterCmdMsg(77, C);
    CMessageBroker::FreeMemory();

    for (UINT id : {0x8011u, 0x8000u, 77u})
        EXPECT_EQ(CMessageBroker::GetLocalID(id), nullptr) << id;
    EXPECT_EQ(CMessageBroker::GetGlobalID(0x8011, A), 0u);
    EXPECT_EQ(CMessageBroker::GetGlobalID(0x8011, B), 0u);
    EXPECT_EQ(CMessageBroker::GetGlobalID(77, C), 0u);
    EXPECT_FALSE(CMessageBroker::DeregisterCmdMsg(0x8011u));
    EXPECT_FALSE(CMessageBroker::DeregisterCmdMsg(77, C));
    EXPECT_EQ(CMessageBroker::GetUniqueID(), 0x8000u);
    // And it starts afresh.
    EXPECT_EQ(CMessageBroker::RegisterCmdMsg(0x8011, B), 0x8011u);
}

TEST_F(IdsTest, CreatedDynamicallyAndRecordsCopy)
{
    CObject* p = RUNTIME_CLASS(CMessageBroker)->CreateObject();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(CMessageBroker)));
    delete p;

    CLocalID a(7, A), b(9, B);
    a.m_nRefCount = 3;
    b = a;
    EXPECT_EQ(b.m_nLocalID, 7u);
    EXPECT_EQ(b.m_hResource, A);
    EXPECT_EQ(b.m_nRefCount, 3);
    EXPECT_EQ(CLocalID(1, C).m_nRefCount, 1);
}

} // namespace
