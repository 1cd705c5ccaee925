// The panels of the view's look (lighting, projection, about, hetero groups
// and water, solid models) installed together: each registers its opener
// with the main window and puts in its mirrors and strip switch.
#pragma once

void gui_install_view_panels(void);
