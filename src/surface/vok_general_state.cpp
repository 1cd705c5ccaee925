// The general settings read by the surface and docking layers.
#include "vok_general_state.h"

static const general_state kStart = {1.0f, 12, 0, {}, -1, 0, {}, 0, -1};

general_state gs = kStart;

void vok_general_state_init(void) { gs = kStart; }
