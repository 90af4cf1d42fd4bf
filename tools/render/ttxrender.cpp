// ttxrender: every page a recording holds, drawn by the viewer's page
// renderer, as files anyone can open: HTML pages with an index, or (in the
// Windows build) PNG pictures drawn through GDI.
//
// The recording goes through the server's own engine, so the pages are
// exactly those a viewer would find in the cache after receiving it.  When
// it holds several stations (8/30 network codes), the one with the most
// pages is drawn unless --station names another; all are listed.
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "ArchiveReader.h"
#include "CommandLine.h"
#include "PageExport.h"
#include "PageWriter.h"
#include "ProgressLine.h"
#include "ServiceLoader.h"
#include "StationChoice.h"

namespace {

using namespace ttx;

int Run(int argc, char** argv) {
  tools::CCommandLine command(
      "ttxrender", "--html|--png [options] RECORDING OUTDIR",
      "Draws every page of a recording (a dump file, a .t42 archive or a .vbi capture) as the viewer shows it:\n"
      "--html writes one HTML file per page with all its subpages, --png (Windows build) one PNG picture per\n"
      "subpage (<page>-<n>.png); both write an index.html of the pages.",
      {{"html", nullptr, "write HTML pages and index.html"},
       {"png", nullptr, "write PNG pictures through the viewer's GDI renderer (Windows build only)"},
       {"station", "N", "the station to draw when the recording holds several, 1 the first met (default: most pages)"},
       {"reveal", nullptr, "draw concealed text"},
       {"quiet", nullptr, "no progress line"}});
  if (!command.Parse(argc, argv)) return command.Refuse(command.Error());
  if (command.Has("help")) {
    std::fputs(command.Usage().c_str(), stdout);
    return 0;
  }
  if (command.Has("html") == command.Has("png")) return command.Refuse("give one of --html and --png");
  if (command.Positional().size() != 2) return command.Refuse("needs a recording and an output folder");
  int64_t stationNumber = 0;
  if (!command.Number("station", 1, INT16_MAX, 0, &stationNumber)) return command.Refuse(command.Error());
  const std::string& input = command.Positional()[0];
  const std::string& folder = command.Positional()[1];

  std::string error;
  render::PageLayout layout;
  layout.render.reveal = command.Has("reveal");
  const std::unique_ptr<render::IPageWriter> writer =
      command.Has("png") ? render::MakePngPageWriter(layout, &error) : render::MakeHtmlPageWriter(layout);
  if (!writer) return command.Refuse(error);
  render::CArchiveReader reader;
  if (!reader.Open(input, &error)) return command.Fail(error);
  if (!render::MakeOutputFolder(folder, &error)) return command.Fail(error);

  render::CProgressLine progress(stderr, render::CProgressLine::ModeFor(stderr, command.Has("quiet")));
  render::CUnwatchedEvents events;
  TeletextEngine engine(events);
  render::LoadedService service;
  const bool loaded = render::LoadService(reader, engine, &service, &error, [&](uint64_t position, uint64_t size) {
    progress.Show("reading " + input + ": " + std::to_string(size ? position * 100 / size : 100) + "%", false);
  });
  progress.Finish();
  if (!loaded) return command.Fail(input + ": " + error);

  render::StationChoice choice;
  if (!render::ChooseStation(service, static_cast<int>(stationNumber), &choice, &error)) {
    return command.Fail(input + ": " + error);
  }
  for (const std::string& line : choice.notes) std::fprintf(stderr, "ttxrender: %s\n", line.c_str());

  const std::string source = render::DescribeSource(input, reader.Kind(), service, choice);
  const render::IndexInfo index{"Pages of " + std::filesystem::path(input).filename().string(),
                                render::IndexNotes(service, choice)};
  render::PageExportResult result;
  const bool exported =
      render::ExportPages(engine, choice.channel, folder, *writer, source, index, &result, &error,
                          [&](int done, int total) {
                            progress.Show("rendering page " + std::to_string(done) + " of " + std::to_string(total),
                                          done % 250 == 0);
                          });
  progress.Finish();
  if (!exported) return command.Fail(error);
  std::printf("wrote %d pages (%d subpages) of %s to %s\n", result.pages, result.subPages, source.c_str(),
              folder.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
