#pragma once
// The store's app-details pages: the store page address of the build with a
// package id as the query value "id" (the game's own for rating, the games
// services' app for the install prompt). Empty while no address is set.
#include <string>

#ifndef WOBBLE_STORE_PAGE
#define WOBBLE_STORE_PAGE ""
#endif

namespace store_page {

inline std::string Address() { return WOBBLE_STORE_PAGE; }

inline std::string Of(const std::string& page, const std::string& packageId) {
  if (page.empty()) return "";
  return page + (page.find('?') == std::string::npos ? "?id=" : "&id=") + packageId;
}

}  // namespace store_page
