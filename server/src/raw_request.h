#pragma once
// Raw request bytes in, raw response bytes out, through the same parser
// limits and the same Api::Handle as the network path: what the fuzz target
// drives, with no socket anywhere.
#include <string>
#include <string_view>

#include "api.h"

namespace wz::server {

std::string HandleRawRequest(Api& api, std::string_view bytes, const std::string& peer = "127.0.0.1");

}  // namespace wz::server
