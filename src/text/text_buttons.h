// The page's text buttons and the selection buttons drawn as text: their areas, their looks,
// and the hover over them and the button table together.
#pragma once

#include "graphics/button_state.h"

namespace kv {

struct Engine;

// The page's text buttons are on the screen only while the text window is.
bool TextButtonsLive(const Engine& e);

// The table entry under (x, y), or -1; `text_index` gets the page's text button there (-1).
int ButtonAt(Engine& e, int x, int y, int& text_index);

// Redraws the previous hovered button normal and the one under (x, y) highlighted; a text
// button wins over the table.
void UpdateHover(Engine& e, int x, int y);

// Draws a `cselbtn` button's choice text in the selection's normal or highlight colour.
void DrawSelectionButton(Engine& e, const ButtonEntry& b, bool active);

// Redraws text button `index` of the page in its normal (false) or active look.
void DrawTextButton(Engine& e, int index, bool active);

}  // namespace kv
