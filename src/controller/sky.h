#pragma once
// The sky's falling stars and lines: two particle systems drawn by hand, each with its type and
// one emitter. Above the zone's third colour stop they stream just above the view; the
// transition screen streams them into the screen from above.
class obj_ctrl;

struct SkyState {
  int partSystemStars = -1, partTypeStars = -1, partEmitterStars = -1;
  int partSystemLines = -1, partTypeLines = -1, partEmitterLines = -1;
};

// The systems, types and emitters, both streams stopped (the create handler).
void scr_sky_streams_create(obj_ctrl& c);
// The update's step after the camera: stream above the view while it is above stop 2.
void scr_sky_streams_update(obj_ctrl& c);
// The transition screen's stream: a band just above the screen, one in two frames each.
void scr_sky_streams_screen(obj_ctrl& c);
// Stops both streams; with clear, also removes the particles already made.
void scr_sky_streams_stop(obj_ctrl& c, bool clear);
// Draws both systems (the sky's world pass, the transition's screen-space pass).
void scr_sky_streams_draw(const obj_ctrl& c);
// Releases the systems and types (destroy and room end).
void scr_sky_streams_free(obj_ctrl& c);
