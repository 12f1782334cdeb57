#pragma once
// What follows a character's death: the final death that ends the run, or, for a crush while a
// spare life is left, the move to a free spot nearby and the glide there with the world still.
struct FreeSpot {
  double x = 0, y = 0;
};

// A spot near (gx, gy) where the body of instance `id`, with its present rotation, would overlap
// no block: (gx, gy) itself when free, else 5 px at a time to the right (giving up past the
// room's width - 75), then to the left (giving up below 75, where the spot is simply moved
// 250 px up without a further test).
FreeSpot scr_find_free_spot(int id, double gx, double gy);

class obj_character_parent;

// A character dies: removed one frame later. The player's character either ends the run (no
// spare life, or the lava took its health) or spends its spare life on a move to a free spot.
void scr_destroy_character(obj_character_parent& who);

// One update of the glide of a spent spare life (the character base runs it every frame).
void scr_character_glide(obj_character_parent& who);
