// RenderPage: one page record onto a canvas.
//
// Implementation notes.  A RenderContext holds what is fixed for the whole
// render (the record, the grid, the character sets, the enhancement table,
// the decoded text being filled); a PageRender walks the rows, settling
// double height as it goes; a RowRender walks the cells of one row with the
// row's attribute state and its pending text run.
// Characters of like attributes collect in the run and go out in one
// DrawRun; a control code, a mosaic or the bar draws the run first, so a run
// always holds adjacent cells drawn in the attributes in force when it is
// drawn.  Mosaics and the bar are filled rectangles.
//
// Choices made here:
//  - A row that the suppress-header (C7) or inhibit-display (C10) bit skips
//    keeps its grid space, drawn blank: hit testing, selection and the link
//    rectangles all take a row's top from the grid.
//  - On the header row only the text bytes 10-41 are looked at for the
//    double-height code (HasDoubleHeightCode).
//  - A concealed cell outside a box on a boxed page adds nothing to the run:
//    cells outside boxes keep the background of the whole output.
#include "PageRenderer.h"

#include <array>

#include "CellGeometry.h"
#include "CharacterSets.h"
#include "SpacingAttributes.h"

namespace ttx {
namespace {

constexpr int kFirstDisplayByte = 2;
constexpr int kBarCode = 0x60;
constexpr int kEnglishOption = 0;
constexpr int kColumns = 40;

uint8_t* RecordRow(PageRecord& page, int row) { return row == 0 ? page.Header : page.Display[row - 1]; }

bool IsMosaicBlastThrough(int code) { return code >= 0x40 && code <= 0x5F; }

// MapCharacter for each 7-bit code, worked out once per render: every cell
// looks its character up here.
using CodeCharacters = std::array<char16_t, 0x80>;
CodeCharacters PageCharacters(int nationalOption, bool alternateCharacterSet) {
  CodeCharacters characters;
  for (int code = 0; code < 0x80; ++code) {
    characters[static_cast<size_t>(code)] = MapCharacter(nationalOption, code, alternateCharacterSet);
  }
  return characters;
}

// What is fixed for one render.
struct RenderContext {
  PageCanvas& canvas;
  const PageRecord& page;
  CellRange range;
  const RenderSettings& settings;
  const CellLayout& layout;  // column lefts and widths; the row heights are PageRender's
  const EnhancementTable& enhancements;
  FlashList* flashes;
  PageRecord& decoded;
  int nationalOption;
  const CodeCharacters& characters;  // MapCharacter of the page's sets, per code
  bool boxedPage;  // newsflash or subtitle: only boxed cells are drawn
};

// The characters waiting for one DrawRun.
class PendingRun {
 public:
  bool Empty() const { return m_run.count == 0; }
  bool Full() const { return m_run.count == TextRun::kMaxCharacters; }

  void Add(char16_t character, const PixelRect& cell) {
    if (Empty()) {
      m_run.originX = cell.left;
      m_run.originY = cell.top;
      m_run.rect = cell;
    } else {
      m_run.rect.right += cell.Width();
    }
    m_run.characters[m_run.count] = character;
    m_run.advances[m_run.count] = cell.Width();
    ++m_run.count;
  }

  const TextRun& Run() const { return m_run; }
  void Clear() { m_run.count = 0; }

 private:
  TextRun m_run;
};

// One row, cell by cell.
class RowRender {
 public:
  RowRender(RenderContext& context, int row, int32_t top, int32_t height)
      : m_context(context),
        m_settings(context.settings),
        m_row(row),
        m_bytes(RecordRow(context.page, row)),
        m_decoded(RecordRow(context.decoded, row)),
        m_top(top),
        m_height(height),
        m_state(RowStartAttributes(context.settings)) {}

  void Render() {
    ApplyHiddenColumns();
    for (int p = m_context.range.FirstColumn; p <= m_context.range.LastColumn; ++p) DrawCell(p);
    DrawRun();  // only visible cells ever join a run
  }

 private:
  int Code(int p) const { return m_bytes[p] & 0x7F; }
  bool Visible() const { return !m_context.boxedPage || m_state.boxed || m_settings.showUnboxed; }

  PixelRect Cell(int p) const {
    const auto column = static_cast<size_t>(p);
    const int32_t left = m_context.layout.columnLefts[column];
    return {left, m_top, left + m_context.layout.grid.columnWidths[column], m_top + m_height};
  }

  // The attributes of the byte positions left of the range take effect
  // unseen (the page's first column is never shown, the clock continues
  // the header's colours).
  void ApplyHiddenColumns() {
    const int first = m_row == 0 ? kFirstHeaderTextByte : kFirstDisplayByte;
    for (int p = first; p < m_context.range.FirstColumn; ++p) {
      const int code = Code(p);
      if (code < kFirstCharacterCode) ApplyAttribute(m_state, code, m_settings);
      m_decoded[p] = static_cast<uint8_t>(code);
    }
  }

  void DrawCell(int p) {
    const PixelRect cell = Cell(p);
    const int code = Code(p);
    // Only box codes change visibility and they take effect after their
    // cell, so this is the visibility the cell is drawn with.
    const bool visible = Visible();
    if (m_row == 0 && p < kFirstHeaderTextByte) {
      if (Visible()) AddToRun(u' ', cell);
    } else if (code < kFirstCharacterCode) {
      DrawControlCell(p, code, cell);
    } else if (m_state.concealed) {
      if (Visible()) AddToRun(u' ', cell);
    } else if (!m_state.mosaic) {
      DrawAlphanumericCell(p, code, cell);
    } else if (Visible()) {
      DrawMosaicModeCell(p, code, cell);
    }
    if (visible) RecordFlash(cell);
  }

  // A spacing attribute's cell shows a space, or the held mosaic under hold.
  void DrawControlCell(int p, int code, const PixelRect& cell) {
    DrawRun();
    const bool setAfter = IsSetAfter(code);
    if (setAfter) {
      DrawAttributeCell(cell);
      DrawRun();
    }
    ApplyAttribute(m_state, code, m_settings);
    if (!setAfter) DrawAttributeCell(cell);
    m_decoded[p] = static_cast<uint8_t>(code);
  }

  void DrawAttributeCell(const PixelRect& cell) {
    if (!Visible()) return;
    if (m_state.mosaic && m_state.hold && m_state.held != 0) {
      DrawMosaic(m_state.held, cell);
    } else {
      AddToRun(u' ', cell);
    }
  }

  void DrawAlphanumericCell(int p, int code, const PixelRect& cell) {
    if (code == kBarCode && m_context.nationalOption == kEnglishOption) {
      if (Visible()) DrawBar(cell);
      return;
    }
    if (code > kFirstCharacterCode) m_state.held = 0;
    if (Visible()) AddToRun(Character(p, code), cell);
    m_decoded[p] = static_cast<uint8_t>(code);
  }

  // Mosaic mode: capitals and the codes around them blast through as
  // characters; every other code is a mosaic and becomes the held one.
  void DrawMosaicModeCell(int p, int code, const PixelRect& cell) {
    if (IsMosaicBlastThrough(code)) {
      AddToRun(Character(p, code), cell);
      return;
    }
    DrawRun();
    DrawMosaic(code, cell);
    m_state.held = static_cast<uint8_t>(code);
  }

  // The X/26 replacement of the cell, else the code in the page's sets.
  char16_t Character(int p, int code) const {
    const char16_t replacement = m_context.enhancements[static_cast<size_t>(m_row * kColumns + p - kFirstDisplayByte)];
    if (replacement > u' ') return replacement;
    return m_context.characters[static_cast<size_t>(code)];
  }

  void DrawMosaic(int code, const PixelRect& cell) {
    m_context.canvas.FillRect(cell, m_state.background);
    const SixelRects sixels = MosaicSixels(cell, code, !m_state.contiguous);
    for (int i = 0; i < sixels.count; ++i) m_context.canvas.FillRect(sixels.rects[static_cast<size_t>(i)], m_state.text);
  }

  void DrawBar(const PixelRect& cell) {
    DrawRun();
    m_context.canvas.FillRect(cell, m_state.background);
    const PixelRect bar = BarRect(cell);
    if (bar.Height() > 0) m_context.canvas.FillRect(bar, m_state.text);
  }

  void AddToRun(char16_t character, const PixelRect& cell) {
    if (m_run.Full()) DrawRun();  // a row has at most 40 cells: a guard, never reached
    m_run.Add(character, cell);
  }

  void DrawRun() {
    if (m_run.Empty()) return;
    m_context.canvas.DrawRun(m_run.Run(), m_state.doubleHeight, m_state.text, m_state.background);
    m_run.Clear();
  }

  void RecordFlash(const PixelRect& cell) {
    if (!m_context.flashes || !m_state.flash || m_state.concealed) return;
    m_context.flashes->Add(m_row, cell.left, cell.top, cell.Width(), cell.Height(), m_state.background);
  }

  RenderContext& m_context;
  const RenderSettings& m_settings;
  const int m_row;
  const uint8_t* const m_bytes;  // the record's row: address bytes, then columns 2-41
  uint8_t* const m_decoded;      // the same row of the decoded text
  const int32_t m_top;
  const int32_t m_height;        // the row's height, doubled on a double-height row
  AttributeState m_state;
  PendingRun m_run;
};

// The rows of the range, top to bottom.
class PageRender {
 public:
  PageRender(RenderContext& context, CellGrid& grid) : m_context(context), m_grid(grid) {}

  void Render() {
    int32_t top = 0;
    for (int row = m_context.range.FirstRow; row <= m_context.range.LastRow; ++row) {
      if (m_grid.rowHeights[static_cast<size_t>(row)] != 0 && !IsRowSuppressed(m_context.page, row)) {
        if (HasDoubleHeightCode(m_context.page, row)) JoinNextRow(row);
        RowRender(m_context, row, top, m_grid.rowHeights[static_cast<size_t>(row)]).Render();
      }
      top += m_grid.rowHeights[static_cast<size_t>(row)];
    }
  }

 private:
  // The row takes the next row's height; the next row is not drawn. The
  // entry after the range's last row is 0, so the last row stays as it is.
  void JoinNextRow(int row) {
    auto& heights = m_grid.rowHeights;
    heights[static_cast<size_t>(row)] += heights[static_cast<size_t>(row + 1)];
    heights[static_cast<size_t>(row + 1)] = 0;
    if (m_context.flashes) m_context.flashes->RemoveRow(row + 1);
  }

  RenderContext& m_context;
  CellGrid& m_grid;  // the layout's grid, adjusted for double height as the rows go
};

bool IsBoxedPage(const uint8_t* header) {
  return HeaderHasControl(header, Control::C5) || HeaderHasControl(header, Control::C6);
}

}  // namespace

const uint8_t* RecordRow(const PageRecord& page, int row) { return row == 0 ? page.Header : page.Display[row - 1]; }

bool IsRowSuppressed(const PageRecord& page, int row) {
  return HeaderHasControl(page.Header, row == 0 ? Control::C7 : Control::C10);
}

bool HasDoubleHeightCode(const PageRecord& page, int row) {
  constexpr int kDoubleHeightCode = 0x0D;
  const uint8_t* bytes = RecordRow(page, row);
  for (int p = row == 0 ? kFirstHeaderTextByte : kFirstDisplayByte; p < kPacketSize; ++p) {
    if ((bytes[p] & 0x7F) == kDoubleHeightCode) return true;
  }
  return false;
}

bool RenderPage(PageCanvas& canvas, const PageRecord& page, CellRange range, int32_t width, int32_t height,
                const RenderSettings& settings, FlashList* flashes, PageLinkSink* links) {
  if (flashes) flashes->Clear();
  std::optional<CellLayout> layout = LayOutCells(range, width, height);
  if (!layout) return false;

  PageRecord decoded;
  ClearPageRecord(decoded);
  const EnhancementTable enhancements = BuildEnhancementTable(page, settings.alternateCharacterSet);
  const int nationalOption = HeaderNationalOption(page.Header);
  const CodeCharacters characters = PageCharacters(nationalOption, settings.alternateCharacterSet);
  RenderContext context{canvas,  page,           range,      settings, *layout, enhancements, flashes,
                        decoded, nationalOption, characters, IsBoxedPage(page.Header)};

  canvas.BeginRender(layout->baseCell);
  canvas.FillRect({0, 0, width, height}, settings.monochrome ? kWhite : kBlack);
  PageRender(context, layout->grid).Render();
  if (links) links->PageRendered(page, decoded, enhancements, range, layout->grid);
  return true;
}

}  // namespace ttx
