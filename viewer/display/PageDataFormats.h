// The formats in which cells of a page leave the viewer - by Copy, by a drag
// and through an OLE link - rendered into a CPageDataSource.
//
// Each is made from the page record and the rectangle alone, so the link
// can render again whenever its page changes:
//  - text (CF_TEXT, global memory): CellRangeText converted to the ANSI code
//    page, the fractions spelled out (".50"), with a terminating zero;
//  - rich text ("Rich Text Format", global memory): the same text in the
//    face `fontName`, as a rich edit control writes it;
//  - a bitmap (CF_BITMAP): the cells drawn at a 4:3 page's proportions, a
//    10-point character of `fontName` on the display giving the scale.
#pragma once

#include <windows.h>

#include <string>

#include "PageDataSource.h"
#include "PageRecord.h"
#include "PageRenderer.h"

namespace ttx::display {

// The clipboard format "Rich Text Format".
CLIPFORMAT RichTextClipboardFormat();

// The pixel size of the bitmap format for `range`: a 10-point `fontName`
// character of the display tmHeight pixels tall gives tmHeight x 40 x
// columns / 39 by tmHeight x 30 x rows / 25, rounded, so a whole page is 4:3.
SIZE PageBitmapSize(CellRange range, const std::wstring& fontName);

// Adds to `source`, in this order, the text, the rich text and the bitmap
// of `range` of `page`, with `reveal` for concealed characters.  A format
// that cannot be made is left out and the others are still added: the
// result is the first failure (S_OK when all three were added).  An invalid
// `range` gives E_INVALIDARG and adds nothing.
HRESULT AddPageFormats(CPageDataSource& source, const PageRecord& page, CellRange range,
                       const std::wstring& fontName, bool reveal);

}  // namespace ttx::display
