// One PNG picture per subpage, drawn by the viewer's GDI renderer into a
// bitmap and written through the platform's imaging codecs (see
// PageWriter.h).
#include <windows.h>

#include <filesystem>

#include "HResultText.h"
#include "PageBitmapRenderer.h"
#include "PageWriter.h"
#include "PngFile.h"

namespace ttx::render {
namespace {

// Each subpage is drawn into a GDI bitmap handed back in an STGMEDIUM, saved as PNG, and the
// medium freed. The writer undoes in its destructor the COM start MakePngPageWriter made for it;
// copying is deleted because a copy would undo it twice.
class CPngPageWriter final : public IPageWriter {
 public:
  // Set once here, so every picture of the export draws concealed text alike.
  explicit CPngPageWriter(const PageLayout& layout) : m_layout(layout) { m_renderer.Reveal = layout.render.reveal; }
  ~CPngPageWriter() override { CoUninitialize(); }
  CPngPageWriter(const CPngPageWriter&) = delete;
  CPngPageWriter& operator=(const CPngPageWriter&) = delete;

  bool WritePage(const std::string& folder, const PageDocumentInfo& info, const std::vector<SubPageView>& subPages,
                 std::string* error) override {
    for (size_t i = 0; i < subPages.size(); ++i) {
      // Numbers count from 1: page "100" with two subpages gives "100-1.png" and "100-2.png".
      const std::filesystem::path path = std::filesystem::path(folder) / PictureName(info.name, i + 1);
      STGMEDIUM medium{};
      HRESULT hr = m_renderer.RenderToBitmap(*subPages[i].record, kExportCells, m_layout.Width(), m_layout.Height(),
                                             &medium);
      if (SUCCEEDED(hr)) {
        hr = com::WritePngFile(medium.hBitmap, path.wstring().c_str());
        // Only a successful render holds a bitmap, so the release sits inside this branch and runs
        // whether or not the write succeeded.
        ReleaseStgMedium(&medium);
      }
      // The first failure ends the page; pictures already written for earlier subpages stay on
      // disk.
      if (FAILED(hr)) {
        *error = "cannot draw " + path.string() + ": " + DescribeHResult(hr);
        return false;
      }
    }
    return true;
  }

  // Every exported page has at least one subpage, so its first picture always exists for the index
  // to link to.
  std::string PageLink(const std::string& name) const override { return PictureName(name, 1); }

 private:
  static std::string PictureName(const std::string& page, size_t number) {
    return page + "-" + std::to_string(number) + ".png";
  }

  PageLayout m_layout;
  display::CPageBitmapRenderer m_renderer;
};

}  // namespace

std::unique_ptr<IPageWriter> MakePngPageWriter(const PageLayout& layout, std::string* error) {
  // The imaging codecs are COM objects; the writer keeps COM for its life.
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // When COM cannot start, no writer is made, so no CoUninitialize runs without a matching start;
  // S_FALSE (already started on this thread) counts as success and is balanced too.
  if (FAILED(hr)) {
    *error = "cannot start COM for the imaging codecs: " + DescribeHResult(hr);
    return nullptr;
  }
  return std::make_unique<CPngPageWriter>(layout);
}

}  // namespace ttx::render
