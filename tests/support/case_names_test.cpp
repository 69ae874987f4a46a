// Every case of a parameterised test carries a name a person can read and
// that stays the same from run to run, and its value prints as something a
// person can read: CTest and --gtest_list_tests show both, and GoogleTest's
// fallbacks (an index, a pointer, a byte dump) say nothing.
#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

TEST(CaseNames, EveryParameterisedCaseIsNamedAndPrintsReadably) {
  const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
  const std::regex index(R"(/[0-9]+$)");
  const std::regex unreadable(R"((^|[^0-9A-Za-z])0x[0-9a-fA-F]{6,}|byte object)");
  int parameterised = 0;
  for (int s = 0; s < all.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *all.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const ::testing::TestInfo& info = *suite.GetTestInfo(t);
      const std::string full = std::string(suite.name()) + "." + info.name();
      if (info.value_param()) {
        ++parameterised;
        EXPECT_FALSE(std::regex_search(std::string(info.name()), index))
            << full << ": give its INSTANTIATE_TEST_SUITE_P a name generator";
        EXPECT_FALSE(std::regex_search(std::string(info.value_param()), unreadable))
            << full << " prints its value as " << info.value_param() << ": give the type a PrintTo";
      }
      if (info.type_param()) {
        EXPECT_FALSE(std::regex_search(std::string(suite.name()), index))
            << full << ": give its TYPED_TEST_SUITE a name generator";
      }
    }
  }
  EXPECT_GT(parameterised, 0) << "no parameterised case was found to look at";
}

}  // namespace
