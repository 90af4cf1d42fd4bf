// The style sheet of the exported documents, written into each of them so
// that a page file works alone (mailed, or opened from a copy of one file).
#pragma once

namespace ttx::render {

// .page is the box of one render (HtmlCanvas.h): its elements are placed
// absolutely; a cell box is as wide as the render's column (--cw), and its
// glyph is stretched (--sx) to fill it as GDI stretches a font made with
// the cell's width; a double-height run scales its glyphs to twice their
// height too.  A flashing
// cell is covered by its background for 400 ms of every second, as the
// viewer's flash timer hides it.
inline constexpr char kDocumentStyle[] =
    "body{background:#202020;color:#e0e0e0;font-family:sans-serif;margin:1em}"
    "a{color:#8cf}"
    "nav{margin-bottom:1em}"
    "h1{font-size:1.4em}h2{font-size:1em;font-weight:normal;margin:1.2em 0 .4em}"
    ".page{position:relative;overflow:hidden;background:#000;white-space:pre;"
    "font-family:\"Lucida Console\",\"DejaVu Sans Mono\",\"Courier New\",monospace}"
    ".page i,.page .run{position:absolute;display:block;overflow:hidden}"
    ".run s{display:inline-block;vertical-align:top;text-align:center;text-decoration:none;"
    "width:var(--cw);transform:scaleX(var(--sx));transform-origin:50% 0}"
    ".dh s{transform:scale(var(--sx),2)}"
    ".flash{animation:flash 1s step-end infinite}"
    "@keyframes flash{0%{visibility:hidden}60%{visibility:visible}}"
    "table{border-collapse:collapse}td,th{padding:.15em .8em;text-align:left;vertical-align:top}"
    "tr:nth-child(even){background:#2a2a2a}"
    "td.text{font-family:\"Lucida Console\",\"DejaVu Sans Mono\",monospace;white-space:pre}";

}  // namespace ttx::render
