#pragma once
// The controller's work in the two tutorial states, every frame: the title's logo and buttons
// fade out, and the player's character shrinks from its title size to its play size while it
// moves to the right edge.
class obj_ctrl;

void scr_tutorial_states_update(obj_ctrl& c);
