// PNG pictures are drawn through GDI: builds without it have none (see
// PageWriter.h).
#include "PageWriter.h"

namespace ttx::render {

std::unique_ptr<IPageWriter> MakePngPageWriter(const PageLayout&, std::string* error) {
  *error = "--png needs the Windows build (it draws through GDI); --html works here";
  return nullptr;
}

}  // namespace ttx::render
