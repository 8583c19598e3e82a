#pragma once

class QLabel;

// The dialogs' forms place their texts in fixed rectangles sized for the fonts they
// name. Where the desktop substitutes a wider font, the text is made smaller until it
// fits its label again (word-wrapped labels by their height), never below
// minimumPointSize; a text that fits keeps its font.
void shrinkFontToFit(QLabel *label, int minimumPointSize = 6);
