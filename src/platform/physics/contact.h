#pragma once
// What a contact handler (Instance::onContact) is told about one touching pair.
#include <array>

#include "platform/core/instance.h"

namespace plat {

struct Contact {
  struct Point {
    double x = 0, y = 0;
  };
  // Unit normal in room orientation (y grows downward), pointing from the body of the
  // instance whose handler runs toward the body of `other`. The two handlers of one pair
  // therefore see opposite normals and the same points.
  double normalX = 0, normalY = 0;
  // Points of contact in room pixels; pointCount is 0, 1 or 2.
  int pointCount = 0;
  std::array<Point, 2> points{};
  // The other instance's id.
  int otherId = noone;
  // The fixtures involved (ids from World::bindFixture): this instance's and the other's.
  int fixtureId = -1;
  int otherFixtureId = -1;
};

}  // namespace plat
