// Composes the rows of the generated pages.
//
// Implementation notes: rows are composed as 7-bit text (control codes
// included) keyed by row number and coded into packets only at the end, so
// that a row left out is simply not transmitted, as a real inserter skips
// blank rows.  Text in the national subsets is written with the G0 codes
// that the subset redefines: for German "M}nchen" shows as "Munchen" with
// u-umlaut (0x7D), for French "M#t#o" as "Meteo" with e-acute (0x23).
#include "PageComposer.h"

#include <map>
#include <string_view>

namespace ttx::gen {
namespace {

constexpr char kAlphaRed = 0x01, kAlphaGreen = 0x02, kAlphaYellow = 0x03, kAlphaCyan = 0x06, kAlphaWhite = 0x07;
constexpr char kEndBox = 0x0A, kStartBox = 0x0B, kDoubleHeight = 0x0D;
constexpr int kBodyWidth = 38;
constexpr int kLanguages = 6;  // national options 0-5 have text

struct Language {
  std::vector<const char*> headlines;  // at most 38 characters
  std::vector<const char*> sentences;
};

// Indexed by national option 0-5.
const Language& LanguageOf(int nationalOption) {
  static const Language kTexts[kLanguages] = {
      {// English: '#' is the pound sign
       {"Ministers agree #2bn rail upgrade", "Storms close coastal roads overnight",
        "Council votes to keep town library", "Factory output rises for third month",
        "Rescue crews free trapped climbers", "New bridge opens to traffic at last",
        "Schools prepare for exam season", "Harbour festival draws record crowds"},
       {"The plan was announced this morning after months of talks.",
        "Officials said the work would begin early next year.",
        "Local people welcomed the decision but asked for more detail.",
        "A spokesman said the cost would be about #40m.", "Traffic was diverted while engineers checked the damage.",
        "Forecasters expect conditions to improve by the weekend.",
        "The committee will publish its report in the autumn.",
        "Visitors are advised to check times before they travel.", "Opposition members called for a full inquiry."}},
      {// German: [ \ ] { | } ~ ` are A-, O-, U-umlaut, a-, o-, u-umlaut, sharp s, degree
       {"Neue Br}cke in K|ln er|ffnet", "M}nchen: Stra~enbahn f{hrt wieder", "B|rse schlie~t mit Gewinnen",
        "[rzte warnen vor Hitzewelle", "Gr}ne Welle f}r Radfahrer", "Z}rich feiert das Seenachtfest"},
       {"Die Arbeiten sollen im n{chsten Jahr beginnen.", "Anwohner begr}~en die Entscheidung.",
        "Die Kosten liegen bei rund 40 Millionen Euro.", "Am Wochenende wird es w{rmer, bis 25`C.",
        "Weitere Informationen folgen sp{ter.", "Der Stadtrat stimmte mit gro~er Mehrheit zu.",
        "]ber die Pl{ne wird seit Monaten gestritten.", "Die Polizei bittet um Hinweise."}},
      {// Swedish: [ \ ] { | } are A-umlaut, O-umlaut, A-ring, a-umlaut, o-umlaut, a-ring
       {"Ny bro |ppnar i G|teborg", "Malm|: sn|storm v{ntas i natt", "Rekordm}nga bes|kare i sommar",
        "]rets f|rsta v{rmeb|lja"},
       {"Arbetet b|rjar redan n{sta }r.", "Kommunen har f|rdelat pengarna.",
        "Det blir varmt i helgen, upp till 25 grader.", "Mer information kommer senare i dag.",
        "Tr{ngseln v{ntas minska efter midsommar.", "Polisen efterlyser vittnen till olyckan."}},
      {// Italian: { | } ~ @ ` are a-, o-, e-, i-grave, e-acute, u-grave
       {"Citt{ in festa per il patrono", "Pi` treni sulla linea costiera", "Perch@ il caff} costa di pi`",
        "Luned~ sciopero dei trasporti"},
       {"I lavori inizieranno il prossimo anno.", "La citt{ ha accolto la notizia con entusiasmo.",
        "Domenica il tempo sar{ soleggiato.", "Altre notizie seguiranno pi` tardi.",
        "Il sindaco ha promesso una risposta entro luned~."}},
      {// French: # [ \ ` { | @ are e-acute, e-diaeresis, e-circumflex, e-grave, a-circumflex, o-circumflex, a-grave
       {"M#t#o: for\\ts sous la neige", "Le th#{tre rouvre ses portes", "March# de No[l sur la place",
        "Gr`ve des contr|leurs a#riens"},
       {"Les travaux commenceront l'ann#e prochaine.", "La mairie a salu# cette d#cision.",
        "Il fera plus doux, jusqu'@ 25 degr#s.", "D'autres informations suivront plus tard.",
        "Le h|tel de ville sera ferm# lundi.", "Les for\\ts du Jura sont tr`s fr#quent#es."}},
      {// Spanish: [ ] ^ _ | @ ` are a-, i-, o-, u-acute, n-tilde, inverted ! and ?
       {"Espa|a gana el partido final", "@Gol en el _ltimo minuto!", "M[s trenes para el verano",
        "`Llover[ ma|ana en Madrid?"},
       {"Las obras empezar[n el a|o que viene.", "La noticia fue recibida con alegr]a.",
        "Habr[ m[s informaci^n esta tarde.", "El alcalde prometi^ una respuesta r[pida.",
        "Ma|ana har[ sol en todo el pa]s."}},
  };
  return kTexts[nationalOption];
}

using Rows = std::map<int, std::string>;

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string PromptRow(const std::array<std::string, 4>& prompts) {
  static const char kColours[4] = {kAlphaRed, kAlphaGreen, kAlphaYellow, kAlphaCyan};
  std::string row;
  for (size_t i = 0; i < prompts.size(); ++i) row += kColours[i] + Padded(prompts[i], 9);
  return row;
}

// A boxed double-height line, centred; the box needs its start code twice
// (it acts between the two) and ends at the end box code.  Five control
// codes leave 35 columns for the colour and the text.
std::string BoxedLine(char colour, const std::string& text) {
  const std::string inner = std::string(1, colour) + text.substr(0, 34);
  const size_t indent = (35 - inner.size()) / 2;
  return std::string(indent, ' ') + kDoubleHeight + kStartBox + kStartBox + inner + kEndBox + kEndBox;
}

// Words of `sentences` wrapped into lines of at most kBodyWidth characters.
std::vector<std::string> Wrap(const std::vector<std::string>& sentences) {
  std::vector<std::string> lines(1);
  for (const std::string& sentence : sentences) {
    size_t start = 0;
    while (start < sentence.size()) {
      size_t end = sentence.find(' ', start);
      if (end == std::string::npos) end = sentence.size();
      const std::string word = sentence.substr(start, end - start);
      start = end + 1;
      if (!lines.back().empty() && lines.back().size() + 1 + word.size() > kBodyWidth) lines.emplace_back();
      if (!lines.back().empty()) lines.back() += ' ';
      lines.back() += word;
    }
  }
  return lines;
}

SubPage Assemble(int magazine, uint16_t subcode, const std::array<PageLink, 6>* links,
                 const std::vector<Triplet>& triplets, const Rows& rows) {
  SubPage subpage;
  subpage.subcode = subcode;
  if (links != nullptr) subpage.packets.push_back(LinkPacket(magazine, *links));
  if (!triplets.empty()) subpage.packets.push_back(EnhancementPacket(magazine, 0, triplets));
  for (const auto& [row, text] : rows) subpage.packets.push_back(DisplayRowPacket(magazine, row, text));
  return subpage;
}

std::string Banner(CRandom& random, int colour) {
  // Block mosaic characters: sixel patterns of solid and half blocks.
  static const char kBlocks[] = {0x7F, 0x7F, 0x2C, 0x23, 0x70, 0x3F, 0x6F, 0x7C};
  std::string row(1, static_cast<char>(colour));
  for (int i = 1; i < kRowTextSize; ++i) row += random.Pick(std::string_view(kBlocks, sizeof kBlocks));
  return row;
}

}  // namespace

SubPage CPageComposer::Story(const PagePlan& plan, uint16_t subcode, int number, int count, std::string* headline) {
  Rows rows;
  rows[1] = Banner(m_random, plan.bannerColour);
  std::string title = std::string{kDoubleHeight, kAlphaYellow} + plan.topic;
  if (count > 1) title = Padded(title, 34) + std::to_string(number) + "/" + std::to_string(count);
  rows[2] = title;  // double height: row 3 stays blank
  *headline = Headline(plan.nationalOption);
  rows[4] = kAlphaCyan + *headline;

  int row = 6;
  for (const std::string& line : BodyLines(plan.nationalOption, m_random.Between(4, 10))) {
    rows[row++] = kAlphaWhite + line;
    if (m_random.Percent(20)) ++row;  // a paragraph break: the blank row is not sent
    if (row > 19) break;
  }

  std::vector<Triplet> triplets;
  if (plan.enhanced) {
    // Characters no Level 1 subset has, placed over the base letters that
    // simpler decoders show: e-acute, e-diaeresis and the euro sign.
    const std::string text = std::string(1, kAlphaWhite) + "Cafe Zoe: lunch from 12 E";
    rows[21] = text;
    triplets = {{TripletRowAddress(21), 0x04, 0},
                {static_cast<int>(text.find("e Z")), 0x12, 'e'},
                {static_cast<int>(text.find("e:")), 0x18, 'e'},
                {static_cast<int>(text.rfind('E')), 0x0F, 0x56}};
  }
  rows[22] = std::string(1, kAlphaYellow) + "More: page " + PageName(plan.links[0].magazine, plan.links[0].page);
  rows[24] = PromptRow(plan.prompts);
  return Assemble(plan.magazine, subcode, &plan.links, triplets, rows);
}

SubPage CPageComposer::Index(const PagePlan& plan, const std::vector<IndexEntry>& entries) {
  Rows rows;
  rows[1] = Banner(m_random, plan.bannerColour);
  rows[2] = std::string{kDoubleHeight, kAlphaYellow} + plan.topic + " index";
  int row = 4;
  for (const IndexEntry& entry : entries) {
    if (row > 22) break;
    rows[row] = kAlphaCyan + Padded(entry.title, 33) + kAlphaWhite + PageName(plan.magazine, entry.page);
    row += 2;
  }
  rows[24] = PromptRow(plan.prompts);
  return Assemble(plan.magazine, 0, &plan.links, {}, rows);
}

SubPage CPageComposer::Newsflash(const PagePlan& plan) {
  Rows rows;
  rows[20] = BoxedLine(kAlphaYellow, Headline(plan.nationalOption));
  rows[22] = BoxedLine(kAlphaWhite, "More on page " + PageName(plan.links[0].magazine, plan.links[0].page));
  return Assemble(plan.magazine, 0, nullptr, {}, rows);
}

std::vector<SubPage> CPageComposer::Captions(int magazine) {
  static const std::pair<const char*, const char*> kCaptions[] = {
      {"Where have you been all day?", "I waited at the station."},
      {"The last train was cancelled.", ""},
      {"Then why didn't you call me?", "My phone was flat."},
      {"(THUNDER)", ""},
      {"We should get inside.", "It's going to pour."},
      {"Did you bring the keys?", "I thought you had them!"},
      {"(DOOR CREAKS)", ""},
      {"Hello? Is anybody there?", ""},
  };
  std::vector<SubPage> captions;
  for (const auto& [first, second] : kCaptions) {
    Rows rows;
    rows[20] = BoxedLine(kAlphaWhite, first);
    if (*second != '\0') rows[22] = BoxedLine(kAlphaYellow, second);
    captions.push_back(Assemble(magazine, 0, nullptr, {}, rows));
  }
  return captions;
}

SubPage CPageComposer::Engineering(int magazine) {
  Rows rows;
  rows[2] = std::string{kDoubleHeight, kAlphaWhite} + "Engineering test page";
  rows[5] = kAlphaGreen + std::string("Signal quality index: good");
  rows[7] = kAlphaGreen + std::string("Line measurements follow");
  rows[9] = kAlphaRed + std::string("Not for display");
  // Code 0x5C is the one-half sign of the English subset: copied as text it
  // reads "1.50".
  rows[11] = kAlphaWhite + std::string("Insertion loss 1\\ dB");
  return Assemble(magazine, 0, nullptr, {}, rows);
}

std::string CPageComposer::Headline(int nationalOption) {
  return m_random.Pick(LanguageOf(nationalOption).headlines);
}

std::vector<std::string> CPageComposer::BodyLines(int nationalOption, int lines) {
  const Language& language = LanguageOf(nationalOption);
  std::vector<std::string> sentences;
  std::vector<std::string> wrapped;
  while (wrapped.size() < static_cast<size_t>(lines)) {
    sentences.emplace_back(m_random.Pick(language.sentences));
    wrapped = Wrap(sentences);
  }
  wrapped.resize(static_cast<size_t>(lines));
  return wrapped;
}

}  // namespace ttx::gen
