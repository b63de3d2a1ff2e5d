#include "linux/function_list.h"

#include "linux/pci_address_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tovrime {
namespace {

// The BIOS's order: domain, then bus, device and function, whatever order the listing had.
TEST(FunctionListTest, OrdersByEveryFieldOfTheAddressAndKeepsEachName) {
  const std::vector<PciAddress> inOrder = {
      {0, 0, 0, 0},          {0, 0, 0, 7},
      {0, 0, 1, 0},          {0, 0, 31, 7},
      {0, 1, 0, 0},          {0, 255, 31, 7},
      {1, 0, 0, 0},          {0x10000, 0, 0, 0},
      {0x10000, 0xE0, 0, 1}, {0xFFFFFFFF, 255, 31, 7},
  };
  // Appended, not "f" + text: GCC 12 warns falsely (-Wrestrict) on a literal plus a temporary.
  const auto nameOf = [](const PciAddress& a) {
    return std::string("f").append(pciAddressText(a));
  };
  std::vector<std::vector<PciAddress>> listings = {inOrder, inOrder, inOrder};
  std::reverse(listings[1].begin(), listings[1].end());
  std::rotate(listings[2].begin(), listings[2].begin() + 4, listings[2].end());
  for (const auto& listing : listings) {
    FunctionList list("/root");
    list.reserve(2, 8);  // fewer than it will hold
    for (const PciAddress& a : listing) {
      list.add(a, nameOf(a));
    }
    list.sort();
    ASSERT_EQ(std::vector<PciAddress>(list.addresses().begin(), list.addresses().end()), inOrder);
    for (std::size_t i = 0; i < inOrder.size(); ++i) {
      EXPECT_EQ(list.path(i), std::string("/root/").append(nameOf(inOrder[i])));
      EXPECT_EQ(list.find(inOrder[i]), i);
    }
    EXPECT_EQ(list.find(PciAddress{0, 0, 2, 0}), std::nullopt);
  }
}

}  // namespace
}  // namespace tovrime
