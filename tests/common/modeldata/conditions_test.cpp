// The walk of condition chains: alternatives of and-groups closed by required terms.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/modeldata/modeldata.h"
#include "data/tables.h"

namespace {

using Values = std::map<WORD, DWORD>;

DWORD ValueOf(void* user, WORD item) {
    const Values& values = *static_cast<const Values*>(user);
    auto it = values.find(item);
    return it == values.end() ? 0 : it->second;
}

// A chain of terms "item=value" with their flags, linked in order.
struct Chain {
    explicit Chain(std::vector<ConditionChain> terms) : terms_(std::move(terms)) {
        for (size_t i = 0; i + 1 < terms_.size(); ++i) terms_[i].next = &terms_[i + 1];
    }
    const ConditionChain* first() const { return terms_.empty() ? nullptr : &terms_[0]; }
    std::vector<ConditionChain> terms_;
};

bool Holds(const Chain& chain, Values values) {
    return MdlWalkConditionChain(chain.first(), ValueOf, &values) != FALSE;
}

// A (required), B, C and D, E read as A and (B or (C and D) or E); each term tests
// its own item for 1.
TEST(ConditionChainTest, RequiredTermThenAlternatives) {
    Chain chain({{nullptr, 1, 1, 1}, {nullptr, 0, 2, 1}, {nullptr, 2, 3, 1}, {nullptr, 0, 4, 1}, {nullptr, 0, 5, 1}});
    const struct {
        Values values;
        bool holds;
    } cases[] = {
        {{{1, 1}, {2, 1}}, true},
        {{{1, 1}, {3, 1}, {4, 1}}, true},
        {{{1, 1}, {5, 1}}, true},
        {{{1, 1}, {3, 1}}, false},          // C without D
        {{{1, 1}}, false},                  // no alternative
        {{{2, 1}, {5, 1}}, false},          // A is required
        {{{1, 2}, {2, 1}}, false},          // values compare exactly
    };
    for (const auto& c : cases) {
        std::string trace;
        for (auto [item, value] : c.values) trace += std::to_string(item) + "=" + std::to_string(value) + " ";
        EXPECT_EQ(Holds(chain, c.values), c.holds) << trace;
    }
}

TEST(ConditionChainTest, EmptyChainHoldsAndItemIdsUseTheirLow16Bits) {
    EXPECT_TRUE(Holds(Chain({}), {}));
    Chain high({{nullptr, 0, 0x10007, 3}});
    EXPECT_TRUE(Holds(high, {{7, 3}}));
    EXPECT_FALSE(Holds(high, {{7, 4}}));
    // A value is compared as an unsigned 32-bit number.
    Chain all({{nullptr, 0, 9, 0xFFFFFFFFu}});
    EXPECT_TRUE(Holds(all, {{9, 0xFFFFFFFFu}}));
}

TEST(ConditionChainTest, TwoClausesMustBothHold) {
    // (A or B) required, then (C and D) or E.
    Chain chain({{nullptr, 0, 1, 1}, {nullptr, 1, 2, 1}, {nullptr, 2, 3, 1}, {nullptr, 0, 4, 1}, {nullptr, 0, 5, 1}});
    EXPECT_TRUE(Holds(chain, {{1, 1}, {5, 1}}));
    EXPECT_TRUE(Holds(chain, {{2, 1}, {3, 1}, {4, 1}}));
    EXPECT_FALSE(Holds(chain, {{1, 1}, {2, 1}}));
    EXPECT_FALSE(Holds(chain, {{5, 1}, {3, 1}, {4, 1}}));
}

}  // namespace
