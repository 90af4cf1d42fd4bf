// The favourites tree without a registry: loading and saving against a key
// in memory (trees of any shape, names of any length, values of other types
// and sizes, deep and looping nesting), the packing of a favourite's
// address, its page text, and the rule of Move to Folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "FavoriteFolder.h"
#include "FavoriteItem.h"

namespace ttx {
namespace {

// Type codes for values that are not pages; OtherTypesAndSizes and WideAndMixed use them so that a
// round trip has to carry them through unchanged.
constexpr uint32_t kRegistryString = 1;  // REG_SZ
constexpr uint32_t kRegistryBinary = 3;  // REG_BINARY

// A registry key in memory: values and subkeys in the order they were made.
struct MemoryNode {
  // Values stay in the order they were made; WriteValue overwrites a value of the same name in
  // place, so a value keeps its position.
  std::vector<FavoriteValue> values;
  // Subkeys are held by shared_ptr so that several CMemoryKey objects can view one node, and a
  // test can still read a node after the key that filled it is gone.
  std::vector<std::pair<std::wstring, std::shared_ptr<MemoryNode>>> subkeys;

  // Linear search with an exact wstring comparison: the first subkey with that name wins, and an
  // absent name gives null.
  std::shared_ptr<MemoryNode> Subkey(const std::wstring& name) const {
    for (const auto& [subkeyName, node] : subkeys) {
      if (subkeyName == name) return node;
    }
    return nullptr;
  }
};

// An IFavoriteKey over a MemoryNode, so Load and Save can run against a tree in memory; the name
// lists are built fresh on each call.
class CMemoryKey final : public IFavoriteKey {
 public:
  explicit CMemoryKey(std::shared_ptr<MemoryNode> node) : m_node(std::move(node)) {}

  std::vector<std::wstring> ValueNames() override {
    std::vector<std::wstring> names;
    for (const FavoriteValue& value : m_node->values) names.push_back(value.Name);
    return names;
  }
  std::vector<std::wstring> SubkeyNames() override {
    std::vector<std::wstring> names;
    for (const auto& subkey : m_node->subkeys) names.push_back(subkey.first);
    return names;
  }
  // Returns a copy of the first value with that name, or nullopt when there is none.
  std::optional<FavoriteValue> ReadValue(const std::wstring& name) override {
    const auto found = std::find_if(m_node->values.begin(), m_node->values.end(),
                                    [&](const FavoriteValue& value) { return value.Name == name; });
    if (found == m_node->values.end()) return std::nullopt;
    return *found;
  }
  // Replaces a value of the same name where it stands, otherwise appends it; this key always
  // reports success, so a save into it never fails.
  bool WriteValue(const FavoriteValue& value) override {
    auto found = std::find_if(m_node->values.begin(), m_node->values.end(),
                              [&](const FavoriteValue& old) { return old.Name == value.Name; });
    if (found != m_node->values.end()) {
      *found = value;
    } else {
      m_node->values.push_back(value);
    }
    return true;
  }
  // A missing subkey gives null, which is what the loader sees for a key that cannot be opened.
  std::unique_ptr<IFavoriteKey> OpenSubkey(const std::wstring& name) override {
    std::shared_ptr<MemoryNode> node = m_node->Subkey(name);
    return node ? std::make_unique<CMemoryKey>(node) : nullptr;
  }
  // Opens an existing subkey first, so writing the same name twice reuses one node instead of
  // adding a second entry with that name.
  std::unique_ptr<IFavoriteKey> CreateSubkey(const std::wstring& name) override {
    if (std::unique_ptr<IFavoriteKey> existing = OpenSubkey(name)) return existing;
    m_node->subkeys.emplace_back(name, std::make_shared<MemoryNode>());
    return std::make_unique<CMemoryKey>(m_node->subkeys.back().second);
  }

 private:
  std::shared_ptr<MemoryNode> m_node;
};

// Packs the number least significant byte first: for example 0x000001FF becomes {0xFF, 0x01, 0x00,
// 0x00}, the same bytes as the "binary four" value that loads as 0x000001FF.
FavoriteValue Dword(const std::wstring& name, uint32_t data) {
  return {name, kRegistryDword,
          {static_cast<uint8_t>(data), static_cast<uint8_t>(data >> 8), static_cast<uint8_t>(data >> 16),
           static_cast<uint8_t>(data >> 24)}};
}

// Builds an address with subpage 0 and no file name; the channel defaults to the current station.
PageAddress Page(uint8_t magazine, uint8_t page, int16_t channel = kCurrentStation) {
  return {channel, magazine, page, 0, {}};
}

// A key's whole content, order-free: "name=type:bytes" for values and
// "name/" + content for subkeys.
std::string Describe(const MemoryNode& node) {
  // Each value is written as its name, its type number and its bytes, so {L"binary four", 3,
  // {0xFF, 1, 0, 0}} gives "binary four=3:255,1,0,0,"; each wide character is narrowed to char.
  std::vector<std::string> parts;
  for (const FavoriteValue& value : node.values) {
    std::string part(value.Name.begin(), value.Name.end());
    part += "=" + std::to_string(value.Type) + ":";
    for (uint8_t byte : value.Data) part += std::to_string(byte) + ",";
    parts.push_back(part);
  }
  for (const auto& [name, subkey] : node.subkeys)
    parts.push_back(std::string(name.begin(), name.end()) + "/{" + Describe(*subkey) + "}");
  // Sorting the parts makes two keys equal whenever they hold the same content, in whatever order
  // it was written.
  std::sort(parts.begin(), parts.end());
  std::string text;
  for (const std::string& part : parts) text += part + ";";
  return text;
}

// `root` saved as the tree's root into an empty key: the content of its key.
std::shared_ptr<MemoryNode> SavedKey(const CFavoriteFolder& root) {
  // Save writes the root as a subkey named after it under this empty parent; the result is null
  // when Save made no such subkey.
  auto parent = std::make_shared<MemoryNode>();
  CMemoryKey parentKey(parent);
  root.Save(parentKey);
  return parent->Subkey(root.Name());
}

std::vector<std::wstring> ChildNames(const CFavoriteFolder& folder) {
  std::vector<std::wstring> names;
  for (const auto& child : folder.Children()) names.push_back(child->Name());
  return names;
}

// ---- a page's value ----

struct PackingCase {
  // The name shown for the case in the test output.
  const char* name;
  PageAddress address;
  // The packed address the saved DWORD value is expected to hold.
  uint32_t stored;
};

class FavoritePackingTest : public testing::TestWithParam<PackingCase> {};

// A page is saved as one DWORD value named after the item, and loading that value back must give
// the same packed address.
TEST_P(FavoritePackingTest, APageIsStoredAsItsPackedAddressAndReadBack) {
  CFavoriteFolder root(L"Favorites");
  root.AddChild(std::make_unique<CFavoriteItem>(L"page", GetParam().address));
  const std::shared_ptr<MemoryNode> key = SavedKey(root);
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(key->values.size(), 1u);
  EXPECT_EQ(key->values[0], Dword(L"page", GetParam().stored));

  CFavoriteFolder loaded;
  CMemoryKey reader(key);
  ASSERT_TRUE(loaded.Load(reader, L"Favorites"));
  ASSERT_EQ(loaded.Children().size(), 1u);
  EXPECT_EQ(loaded.Children()[0]->PackedAddress(), GetParam().stored);
}

// The expected values follow one byte layout: the channel in the low byte (0xFF for the current
// station), then the magazine, the page, and the subpage in the top byte, so Page(2, 0x34, 3)
// packs to 0x00340203. Magazine 0 stays 0, a channel of 300 does not fit a byte and packs as the
// current station, and the file name is not stored.
INSTANTIATE_TEST_SUITE_P(
    Addresses, FavoritePackingTest,
    testing::Values(PackingCase{"Page100CurrentStation", Page(1, 0x00), 0x000001FF},
                    PackingCase{"Magazine8StoredAs0", Page(0, 0x99), 0x009900FF},
                    PackingCase{"Channel3", Page(2, 0x34, 3), 0x00340203},
                    PackingCase{"HexPage", Page(7, 0x3A), 0x003A07FF},
                    PackingCase{"WideChannelAsCurrent", Page(1, 0x00, 300), 0x000001FF},
                    PackingCase{"SubPageKept", {kCurrentStation, 1, 0x00, 2, "file.tt2"}, 0x020001FF}),
    [](const testing::TestParamInfo<PackingCase>& c) { return std::string(c.param.name); });

// A default item carries channel -1 and 0xFF for the magazine, page and subpage.
TEST(FavoriteItemTest, ANewItemHasNoNameAndTheFreshAddress) {
  const CFavoriteItem item;
  EXPECT_EQ(item.Name(), L"");
  EXPECT_EQ(item.Address(), (PageAddress{-1, 0xFF, 0xFF, 0xFF, {}}));
  EXPECT_EQ(item.Parent(), nullptr);
  EXPECT_FALSE(item.IsFolder());
}

struct PageTextCase {
  PageAddress address;
  const wchar_t* text;
};

TEST(FavoriteItemTest, ThePageTextShowsMagazine8As8AndHexDigitsAsTheyAre) {
  // Magazine 0 is shown as 8, and the page's hex digits are shown as stored, so 0x3a gives "23a".
  const PageTextCase cases[] = {
      {Page(1, 0x00), L"100"}, {Page(0, 0x99), L"899"}, {Page(0, 0x00), L"800"},
      {Page(2, 0x3a), L"23a"}, {Page(7, 0x05), L"705"},
  };
  for (const PageTextCase& c : cases) EXPECT_EQ(FavoritePageText(c.address), c.text);
}

// When the address's station equals the second argument, the channel becomes kCurrentStation; in
// both cases the subpage and the file name are dropped, and station 2 is kept because it differs
// from 0.
TEST(FavoriteItemTest, AFavoriteOfThePageOnScreenKeepsTheWatchedStationAsTheCurrentOne) {
  const PageAddress onStation0{0, 1, 0x00, 3, "x.tt2"};
  EXPECT_EQ(FavoriteAddress(onStation0, 0), (PageAddress{kCurrentStation, 1, 0x00, 0, {}}));
  EXPECT_EQ(PackPageAddress(FavoriteAddress(onStation0, 0)), 0x000001FFu);
  const PageAddress onStation2{2, 3, 0x45, 1, {}};
  EXPECT_EQ(FavoriteAddress(onStation2, 0), (PageAddress{2, 3, 0x45, 0, {}}));
}

// ---- loading and saving trees ----

TEST(FavoriteTreeTest, PagesComeBeforeFoldersInTheKeysOrder) {
  // The subkeys are made before the values, yet the loaded children list the pages first, in value
  // order, and then the folders, in subkey order.
  auto key = std::make_shared<MemoryNode>();
  key->subkeys.emplace_back(L"Sport", std::make_shared<MemoryNode>());
  key->subkeys.emplace_back(L"News", std::make_shared<MemoryNode>());
  // The values are deliberately left unsorted, so the expected order can only come from the key.
  key->values = {Dword(L"Weather", 0x000004FF), Dword(L"Index", 0x000001FF)};
  key->subkeys[1].second->values = {Dword(L"Headlines", 0x000101FF)};

  CFavoriteFolder root;
  CMemoryKey reader(key);
  ASSERT_TRUE(root.Load(reader, L"Favorites"));
  EXPECT_EQ(root.Name(), L"Favorites");
  EXPECT_EQ(ChildNames(root), (std::vector<std::wstring>{L"Weather", L"Index", L"Sport", L"News"}));
  // Index 3 is News, the second subkey, after the two pages and Sport.
  const auto& news = static_cast<const CFavoriteFolder&>(*root.Children()[3]);
  ASSERT_TRUE(news.IsFolder());
  EXPECT_EQ(ChildNames(news), (std::vector<std::wstring>{L"Headlines"}));
  // Load links each child back to the folder that holds it.
  EXPECT_EQ(news.Parent(), &root);
  EXPECT_EQ(news.Children()[0]->Parent(), &news);
}

// Any tree the registry can hold comes back unchanged from Load and Save:
// what the tree cannot show it keeps.
struct ShapeCase {
  const char* name;
  // Builds a fresh key on each call, so every test run starts from its own tree.
  std::function<std::shared_ptr<MemoryNode>()> make;
};

// 16383 and 255 are the registry's longest value name and longest key name.
std::shared_ptr<MemoryNode> LongNames() {
  auto key = std::make_shared<MemoryNode>();
  key->values = {Dword(std::wstring(300, L'p'), 0x000001FF), Dword(std::wstring(16383, L'q'), 0x000002FF)};
  auto sub = std::make_shared<MemoryNode>();
  sub->values = {Dword(std::wstring(261, L'r'), 0x000003FF)};
  key->subkeys.emplace_back(std::wstring(255, L'f'), sub);
  return key;
}

// Only "binary four" and the default value are four bytes long; "short" has the DWORD type but
// only two bytes, so it is not a page, and none of these values may be lost on saving.
std::shared_ptr<MemoryNode> OtherTypesAndSizes() {
  auto key = std::make_shared<MemoryNode>();
  key->values = {
      {L"text", kRegistryString, {'a', 0, 'b', 0, 0, 0}},
      {L"binary four", kRegistryBinary, {0xFF, 0x01, 0x00, 0x00}},
      {L"short", kRegistryDword, {1, 2}},
      {L"empty", kRegistryBinary, {}},
      {L"long", kRegistryBinary, std::vector<uint8_t>(5000, 0x5A)},
      {L"qword", 11, {1, 2, 3, 4, 5, 6, 7, 8}},
      Dword(L"", 0x000001FF),  // the key's default value
  };
  return key;
}

// Makes depth nodes: each node except the last holds one page and one subkey, and the last is
// empty, so DeepChain(512) has 511 levels of subkeys below the top.
std::shared_ptr<MemoryNode> DeepChain(size_t depth) {
  auto top = std::make_shared<MemoryNode>();
  std::shared_ptr<MemoryNode> node = top;
  for (size_t level = 1; level < depth; ++level) {
    node->values = {Dword(L"page " + std::to_wstring(level), 0x000001FF)};
    auto next = std::make_shared<MemoryNode>();
    node->subkeys.emplace_back(L"level " + std::to_wstring(level), next);
    node = next;
  }
  return top;
}

// Two hundred pages and two hundred folders; every third folder holds a string value that is not a
// page, and every fifth holds an empty subfolder. Page i packs its number into the page byte, so i
// = 5 gives 0x000501FF.
std::shared_ptr<MemoryNode> WideAndMixed() {
  auto key = std::make_shared<MemoryNode>();
  for (int i = 0; i < 200; ++i) {
    key->values.push_back(Dword(L"p" + std::to_wstring(i), static_cast<uint32_t>(i) << 16 | 0x1FF));
    auto sub = std::make_shared<MemoryNode>();
    if (i % 3 == 0) sub->values.push_back({L"odd", kRegistryString, {'x', 0, 0, 0, 0, 0}});
    if (i % 5 == 0) sub->subkeys.emplace_back(L"empty", std::make_shared<MemoryNode>());
    key->subkeys.emplace_back(L"f" + std::to_wstring(i), sub);
  }
  return key;
}

class FavoriteShapeTest : public testing::TestWithParam<ShapeCase> {};

// Whatever Load could not turn into pages or folders must still come out of Save, so the saved key
// has to describe exactly like the original.
TEST_P(FavoriteShapeTest, LoadAndSaveLoseNothing) {
  const std::shared_ptr<MemoryNode> original = GetParam().make();
  CFavoriteFolder root;
  CMemoryKey reader(original);
  ASSERT_TRUE(root.Load(reader, L"Favorites"));
  const std::shared_ptr<MemoryNode> saved = SavedKey(root);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(Describe(*saved), Describe(*original));
}

INSTANTIATE_TEST_SUITE_P(Trees, FavoriteShapeTest,
                         testing::Values(ShapeCase{"Empty", [] { return std::make_shared<MemoryNode>(); }},
                                         ShapeCase{"LongNames", LongNames},
                                         ShapeCase{"OtherTypesAndSizes", OtherTypesAndSizes},
                                         ShapeCase{"DeepAsTheRegistryAllows", [] { return DeepChain(512); }},
                                         ShapeCase{"WideAndMixed", WideAndMixed}),
                         [](const testing::TestParamInfo<ShapeCase>& c) { return std::string(c.param.name); });

// Of the seven values, only the two four-byte ones become pages, and they keep their order; the
// binary value's bytes read as 0x000001FF.
TEST(FavoriteTreeTest, OnlyFourByteValuesArePagesAndTheyKeepTheirType) {
  CFavoriteFolder root;
  CMemoryKey reader(OtherTypesAndSizes());
  ASSERT_TRUE(root.Load(reader, L"Favorites"));
  EXPECT_EQ(ChildNames(root), (std::vector<std::wstring>{L"binary four", L""}));
  EXPECT_EQ(root.Children()[0]->PackedAddress(), 0x000001FFu);
}

// A key that is its own subkey (a registry link back to an ancestor).
class CLoopingKey final : public IFavoriteKey {
 public:
  // Every OpenSubkey call returns a fresh CLoopingKey, so the tree behind this key never ends and
  // only the loader's depth limit stops it.
  std::vector<std::wstring> ValueNames() override { return {L"page"}; }
  std::vector<std::wstring> SubkeyNames() override { return {L"again"}; }
  std::optional<FavoriteValue> ReadValue(const std::wstring&) override { return Dword(L"page", 0x000001FF); }
  // This key is only ever read: writes fail and no subkey can be created.
  bool WriteValue(const FavoriteValue&) override { return false; }
  std::unique_ptr<IFavoriteKey> OpenSubkey(const std::wstring&) override { return std::make_unique<CLoopingKey>(); }
  std::unique_ptr<IFavoriteKey> CreateSubkey(const std::wstring&) override { return nullptr; }
};

// Counts folder levels including this one, so a folder with no subfolders has depth 1.
size_t Depth(const CFavoriteFolder& folder) {
  size_t deepest = 0;
  for (const auto& child : folder.Children()) {
    if (child->IsFolder()) deepest = std::max(deepest, Depth(static_cast<const CFavoriteFolder&>(*child)));
  }
  return deepest + 1;
}

TEST(FavoriteTreeTest, AKeyLinkingBackToItselfEndsAtTheRegistrysNestingLimit) {
  CFavoriteFolder root;
  CLoopingKey loop;
  ASSERT_TRUE(root.Load(loop, L"Favorites"));
  EXPECT_EQ(Depth(root), CFavoriteFolder::kMaxDepth);
}

// ReadValue also returns nothing, so the listed value "gone" is dropped as well, yet Load still
// succeeds with an empty tree.
TEST(FavoriteTreeTest, ASubkeyThatCannotBeOpenedIsSkipped) {
  class CLockedSubkeys final : public IFavoriteKey {
   public:
    std::vector<std::wstring> ValueNames() override { return {L"gone"}; }
    std::vector<std::wstring> SubkeyNames() override { return {L"locked", L"locked too"}; }
    std::optional<FavoriteValue> ReadValue(const std::wstring&) override { return std::nullopt; }
    bool WriteValue(const FavoriteValue&) override { return false; }
    std::unique_ptr<IFavoriteKey> OpenSubkey(const std::wstring&) override { return nullptr; }
    std::unique_ptr<IFavoriteKey> CreateSubkey(const std::wstring&) override { return nullptr; }
  } key;
  CFavoriteFolder root;
  ASSERT_TRUE(root.Load(key, L"Favorites"));
  EXPECT_TRUE(root.Children().empty());
}

// SavedKey starts from an empty key each time, so after the removal the save can only hold what
// the tree still holds.
TEST(FavoriteTreeTest, ADeletedFolderTakesItsSubtreeOutOfTheNextSave) {
  CFavoriteFolder root(L"Favorites");
  root.AddChild(std::make_unique<CFavoriteItem>(L"Index", Page(1, 0x00)));
  auto& news = static_cast<CFavoriteFolder&>(root.AddChild(std::make_unique<CFavoriteFolder>(L"News")));
  news.AddChild(std::make_unique<CFavoriteItem>(L"Headlines", Page(1, 0x01)));
  auto& deeper = static_cast<CFavoriteFolder&>(news.AddChild(std::make_unique<CFavoriteFolder>(L"World")));
  deeper.AddChild(std::make_unique<CFavoriteItem>(L"Europe", Page(1, 0x02)));
  // Before the removal the root's key has one subkey, News, with World nested inside it.
  ASSERT_EQ(SavedKey(root)->subkeys.size(), 1u);

  // The returned owner is dropped at once, which destroys News and World.
  EXPECT_NE(root.RemoveChild(news), nullptr);
  const std::shared_ptr<MemoryNode> saved = SavedKey(root);
  EXPECT_TRUE(saved->subkeys.empty());
  EXPECT_EQ(saved->values, (std::vector<FavoriteValue>{Dword(L"Index", 0x000001FF)}));
}

// Removal by a folder that is not the parent returns null and leaves the parent link as it was;
// adding a taken child appends it last and sets its new parent.
TEST(FavoriteTreeTest, RemoveChildTakesOnlyItsOwnChildren) {
  CFavoriteFolder root(L"Favorites");
  auto& a = static_cast<CFavoriteFolder&>(root.AddChild(std::make_unique<CFavoriteFolder>(L"A")));
  CFavoriteItem& page = a.AddChild(std::make_unique<CFavoriteItem>(L"page", Page(1, 0x00)));
  EXPECT_EQ(root.RemoveChild(page), nullptr);
  EXPECT_EQ(page.Parent(), &a);
  std::unique_ptr<CFavoriteItem> taken = a.RemoveChild(page);
  ASSERT_EQ(taken.get(), &page);
  EXPECT_EQ(page.Parent(), nullptr);
  root.AddChild(std::move(taken));
  EXPECT_EQ(page.Parent(), &root);
  EXPECT_EQ(ChildNames(root), (std::vector<std::wstring>{L"A", L"page"}));
}

// The handles are only pointers to ints; SaveTreeItems records every node's handle through the
// whole tree, and RestoreTreeItems puts them back over any later change, including the handle
// swapped onto the page.
TEST(FavoriteTreeTest, TreeItemsAreKeptAndTakenBackThroughTheWholeTree) {
  CFavoriteFolder root(L"Favorites");
  auto& a = static_cast<CFavoriteFolder&>(root.AddChild(std::make_unique<CFavoriteFolder>(L"A")));
  CFavoriteItem& page = a.AddChild(std::make_unique<CFavoriteItem>(L"page", Page(1, 0x00)));
  int handles[3] = {};
  root.SetTreeItem(&handles[0]);
  a.SetTreeItem(&handles[1]);
  page.SetTreeItem(&handles[2]);
  root.SaveTreeItems();
  root.SetTreeItem(nullptr);
  a.SetTreeItem(nullptr);
  page.SetTreeItem(&handles[0]);
  root.RestoreTreeItems();
  EXPECT_EQ(root.TreeItem(), &handles[0]);
  EXPECT_EQ(a.TreeItem(), &handles[1]);
  EXPECT_EQ(page.TreeItem(), &handles[2]);
}

// ---- names and moves ----

TEST(FavoriteFolderNameTest, AFolderNameMustBeARegistryKeyName) {
  // A usable name has 1 to 255 characters and no backslash; other characters such as '&' are
  // allowed.
  const std::pair<std::wstring, bool> cases[] = {
      {L"News", true},          {std::wstring(255, L'n'), true}, {L"", false},
      {std::wstring(256, L'n'), false}, {L"a\\b", false},        {L"\\", false},
      {L"Sport & Weather", true},
  };
  for (const auto& [name, usable] : cases) EXPECT_EQ(IsUsableFolderName(name), usable) << name.size();
}

// A folder may not move into itself or into anything below it, while a page may move into any
// folder.
TEST(FavoriteMoveTest, AFolderCannotMoveIntoItselfOrBelowItself) {
  CFavoriteFolder root(L"Favorites");
  auto& a = static_cast<CFavoriteFolder&>(root.AddChild(std::make_unique<CFavoriteFolder>(L"A")));
  auto& b = static_cast<CFavoriteFolder&>(a.AddChild(std::make_unique<CFavoriteFolder>(L"B")));
  auto& c = static_cast<CFavoriteFolder&>(b.AddChild(std::make_unique<CFavoriteFolder>(L"C")));
  auto& d = static_cast<CFavoriteFolder&>(root.AddChild(std::make_unique<CFavoriteFolder>(L"D")));
  CFavoriteItem& page = b.AddChild(std::make_unique<CFavoriteItem>(L"page", Page(1, 0x00)));
  // The node is a CFavoriteItem reference, so a case can move either a folder or a page.
  struct {
    const char* what;
    const CFavoriteItem& node;
    const CFavoriteFolder& target;
    bool allowed;
  } const cases[] = {
      {"A into A", a, a, false},          {"A into B", a, b, false},       {"A into C", a, c, false},
      {"A into root", a, root, true},     {"A into D", a, d, true},        {"B into A", b, a, true},
      {"B into D", b, d, true},           {"C into B", c, b, true},        {"root into A", root, a, false},
      {"page into C", page, c, true},     {"page into root", page, root, true},
  };
  for (const auto& move : cases) EXPECT_EQ(CanMoveInto(move.node, move.target), move.allowed) << move.what;
}

// The menu's item data are checked against the tree by address alone.
TEST(FavoriteMoveTest, OnlyTheTreesOwnNodesAreNodesOfIt) {
  CFavoriteFolder root(L"Favorites");
  auto& folder = static_cast<CFavoriteFolder&>(root.AddChild(std::make_unique<CFavoriteFolder>(L"A")));
  CFavoriteItem& page = folder.AddChild(std::make_unique<CFavoriteItem>(L"page", Page(1, 0x00)));
  CFavoriteItem elsewhere(L"page", Page(1, 0x00));
  EXPECT_TRUE(IsNodeOf(root, &root));
  EXPECT_TRUE(IsNodeOf(root, &folder));
  EXPECT_TRUE(IsNodeOf(root, &page));
  EXPECT_FALSE(IsNodeOf(root, &elsewhere));
  EXPECT_FALSE(IsNodeOf(root, nullptr));
  EXPECT_FALSE(IsNodeOf(folder, &root));
}

}  // namespace
}  // namespace ttx
