/*
 * Holds one Platform by value; install() overwrites it, so references from sys() stay valid.
 */
#include "platform/platform.h"

namespace plat {
namespace {
Platform g_platform;
}
Platform& sys() { return g_platform; }
void install(const Platform& p) { g_platform = p; }
}  // namespace plat
