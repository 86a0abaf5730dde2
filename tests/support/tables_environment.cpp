// The one set-up every test binary shares: the fixed tables, filled once before the first test.
#include <gtest/gtest.h>
#include "board/tables.h"

namespace {
class TablesEnvironment : public ::testing::Environment {
public:
    void SetUp() override { initAllTables(); }
};

[[maybe_unused]] ::testing::Environment *const tablesEnvironment =
    ::testing::AddGlobalTestEnvironment(new TablesEnvironment);
} // namespace
