/*
 * Looks a sprite up by name on each call; width and height turn a null info into 0, so layouts
 * need no check.
 */
#include "common/sprite_info.h"

#include "platform/platform.h"

namespace sprites {

const plat::assets::SpriteInfo* info(const char* name) {
  const plat::assets::Registry* reg = plat::sys().assets;
  return reg ? reg->spriteInfo(reg->sprite(name)) : nullptr;
}

double width(const char* name) {
  const auto* s = info(name);
  return s ? s->width : 0;
}

double height(const char* name) {
  const auto* s = info(name);
  return s ? s->height : 0;
}

}  // namespace sprites
