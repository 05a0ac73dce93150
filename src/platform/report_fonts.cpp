/*
 * Turns a request path under "/fonts/" into an installed font file, in two steps: the name must
 * equal an entry of a fixed list, and the file must then exist in one of a few fixed folders. The
 * path to open is built from the list's own text, so nothing of the request reaches the file
 * system. One lookup serves both callers: one takes the path to read it by itself, the other gets
 * the whole file in memory. Every failure, from an unlisted name to a failed read, ends as an
 * empty result. No state is kept, so each request looks at the disk anew.
 */
#include "platform/report_fonts.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace quillstack {
namespace {

// The closing slash belongs to the prefix: what follows it is the bare file name, and "/fonts"
// alone does not match.
constexpr std::string_view kPrefix = "/fonts/";

// The faces the reports draw with: one for each script of fonts-noto-core, its symbol and
// mathematics faces, the CJK collection of fonts-noto-cjk and the outline emoji of
// fonts-symbola. The page holds the same list.
constexpr std::array<std::string_view, 176> kFiles = {
    "NotoSans-Regular.ttf",
    "NotoSans-Bold.ttf",
    "NotoSansArabic-Regular.ttf",
    "NotoSansArabic-Bold.ttf",
    "NotoSansDevanagari-Regular.ttf",
    "NotoSansDevanagari-Bold.ttf",
    "NotoSansSymbols2-Regular.ttf",
    "NotoSansSymbols-Regular.ttf",
    "NotoSansSymbols-Bold.ttf",
    "NotoSansMath-Regular.ttf",
    "NotoSansAdlam-Regular.ttf",
    "NotoSansAdlam-Bold.ttf",
    "NotoSansAnatolianHieroglyphs-Regular.ttf",
    "NotoSansArmenian-Regular.ttf",
    "NotoSansArmenian-Bold.ttf",
    "NotoSansAvestan-Regular.ttf",
    "NotoSansBalinese-Regular.ttf",
    "NotoSansBalinese-Bold.ttf",
    "NotoSansBamum-Regular.ttf",
    "NotoSansBamum-Bold.ttf",
    "NotoSansBassaVah-Regular.ttf",
    "NotoSansBatak-Regular.ttf",
    "NotoSansBengali-Regular.ttf",
    "NotoSansBengali-Bold.ttf",
    "NotoSansBhaiksuki-Regular.ttf",
    "NotoSansBrahmi-Regular.ttf",
    "NotoSansBuginese-Regular.ttf",
    "NotoSansBuhid-Regular.ttf",
    "NotoSansCanadianAboriginal-Regular.ttf",
    "NotoSansCanadianAboriginal-Bold.ttf",
    "NotoSansCarian-Regular.ttf",
    "NotoSansCaucasianAlbanian-Regular.ttf",
    "NotoSansChakma-Regular.ttf",
    "NotoSansCham-Regular.ttf",
    "NotoSansCham-Bold.ttf",
    "NotoSansCherokee-Regular.ttf",
    "NotoSansCherokee-Bold.ttf",
    "NotoSansCoptic-Regular.ttf",
    "NotoSansCuneiform-Regular.ttf",
    "NotoSansCypriot-Regular.ttf",
    "NotoSansDeseret-Regular.ttf",
    "NotoSansDuployan-Regular.ttf",
    "NotoSansEgyptianHieroglyphs-Regular.ttf",
    "NotoSansElbasan-Regular.ttf",
    "NotoSansElymaic-Regular.ttf",
    "NotoSansEthiopic-Regular.ttf",
    "NotoSansEthiopic-Bold.ttf",
    "NotoSansGeorgian-Regular.ttf",
    "NotoSansGeorgian-Bold.ttf",
    "NotoSansGlagolitic-Regular.ttf",
    "NotoSansGothic-Regular.ttf",
    "NotoSansGrantha-Regular.ttf",
    "NotoSansGujarati-Regular.ttf",
    "NotoSansGujarati-Bold.ttf",
    "NotoSansGunjalaGondi-Regular.ttf",
    "NotoSansGurmukhi-Regular.ttf",
    "NotoSansGurmukhi-Bold.ttf",
    "NotoSansHanifiRohingya-Regular.ttf",
    "NotoSansHanifiRohingya-Bold.ttf",
    "NotoSansHanunoo-Regular.ttf",
    "NotoSansHatran-Regular.ttf",
    "NotoSansHebrew-Regular.ttf",
    "NotoSansHebrew-Bold.ttf",
    "NotoSansImperialAramaic-Regular.ttf",
    "NotoSansInscriptionalPahlavi-Regular.ttf",
    "NotoSansInscriptionalParthian-Regular.ttf",
    "NotoSansJavanese-Regular.ttf",
    "NotoSansJavanese-Bold.ttf",
    "NotoSansKaithi-Regular.ttf",
    "NotoSansKannada-Regular.ttf",
    "NotoSansKannada-Bold.ttf",
    "NotoSansKayahLi-Regular.ttf",
    "NotoSansKayahLi-Bold.ttf",
    "NotoSansKharoshthi-Regular.ttf",
    "NotoSansKhmer-Regular.ttf",
    "NotoSansKhmer-Bold.ttf",
    "NotoSansKhojki-Regular.ttf",
    "NotoSansKhudawadi-Regular.ttf",
    "NotoSansLao-Regular.ttf",
    "NotoSansLao-Bold.ttf",
    "NotoSansLepcha-Regular.ttf",
    "NotoSansLimbu-Regular.ttf",
    "NotoSansLinearA-Regular.ttf",
    "NotoSansLinearB-Regular.ttf",
    "NotoSansLisu-Regular.ttf",
    "NotoSansLisu-Bold.ttf",
    "NotoSansLycian-Regular.ttf",
    "NotoSansLydian-Regular.ttf",
    "NotoSansMahajani-Regular.ttf",
    "NotoSansMalayalam-Regular.ttf",
    "NotoSansMalayalam-Bold.ttf",
    "NotoSansMandaic-Regular.ttf",
    "NotoSansManichaean-Regular.ttf",
    "NotoSansMarchen-Regular.ttf",
    "NotoSansMasaramGondi-Regular.ttf",
    "NotoSansMedefaidrin-Regular.ttf",
    "NotoSansMedefaidrin-Bold.ttf",
    "NotoSansMeeteiMayek-Regular.ttf",
    "NotoSansMeeteiMayek-Bold.ttf",
    "NotoSansMendeKikakui-Regular.ttf",
    "NotoSansMiao-Regular.ttf",
    "NotoSansModi-Regular.ttf",
    "NotoSansMongolian-Regular.ttf",
    "NotoSansMro-Regular.ttf",
    "NotoSansMultani-Regular.ttf",
    "NotoSansMyanmar-Regular.ttf",
    "NotoSansMyanmar-Bold.ttf",
    "NotoSansNabataean-Regular.ttf",
    "NotoSansNewa-Regular.ttf",
    "NotoSansNewTaiLue-Regular.ttf",
    "NotoSansNKo-Regular.ttf",
    "NotoSansNushu-Regular.ttf",
    "NotoSansOgham-Regular.ttf",
    "NotoSansOlChiki-Regular.ttf",
    "NotoSansOlChiki-Bold.ttf",
    "NotoSansOldHungarian-Regular.ttf",
    "NotoSansOldItalic-Regular.ttf",
    "NotoSansOldNorthArabian-Regular.ttf",
    "NotoSansOldPermic-Regular.ttf",
    "NotoSansOldPersian-Regular.ttf",
    "NotoSansOldSogdian-Regular.ttf",
    "NotoSansOldSouthArabian-Regular.ttf",
    "NotoSansOldTurkic-Regular.ttf",
    "NotoSansOriya-Regular.ttf",
    "NotoSansOriya-Bold.ttf",
    "NotoSansOsage-Regular.ttf",
    "NotoSansOsmanya-Regular.ttf",
    "NotoSansPahawhHmong-Regular.ttf",
    "NotoSansPalmyrene-Regular.ttf",
    "NotoSansPauCinHau-Regular.ttf",
    "NotoSansPhagsPa-Regular.ttf",
    "NotoSansPhoenician-Regular.ttf",
    "NotoSansPsalterPahlavi-Regular.ttf",
    "NotoSansRejang-Regular.ttf",
    "NotoSansRunic-Regular.ttf",
    "NotoSansSamaritan-Regular.ttf",
    "NotoSansSaurashtra-Regular.ttf",
    "NotoSansSharada-Regular.ttf",
    "NotoSansShavian-Regular.ttf",
    "NotoSansSiddham-Regular.ttf",
    "NotoSansSignWriting-Regular.ttf",
    "NotoSansSinhala-Regular.ttf",
    "NotoSansSinhala-Bold.ttf",
    "NotoSansSogdian-Regular.ttf",
    "NotoSansSoraSompeng-Regular.ttf",
    "NotoSansSoraSompeng-Bold.ttf",
    "NotoSansSoyombo-Regular.ttf",
    "NotoSansSundanese-Regular.ttf",
    "NotoSansSundanese-Bold.ttf",
    "NotoSansSylotiNagri-Regular.ttf",
    "NotoSansSyriac-Regular.ttf",
    "NotoSansTagalog-Regular.ttf",
    "NotoSansTagbanwa-Regular.ttf",
    "NotoSansTaiLe-Regular.ttf",
    "NotoSansTaiTham-Regular.ttf",
    "NotoSansTaiTham-Bold.ttf",
    "NotoSansTaiViet-Regular.ttf",
    "NotoSansTakri-Regular.ttf",
    "NotoSansTamil-Regular.ttf",
    "NotoSansTamil-Bold.ttf",
    "NotoSansTelugu-Regular.ttf",
    "NotoSansTelugu-Bold.ttf",
    "NotoSansThaana-Regular.ttf",
    "NotoSansThaana-Bold.ttf",
    "NotoSansThai-Regular.ttf",
    "NotoSansThai-Bold.ttf",
    "NotoSansTifinagh-Regular.ttf",
    "NotoSansTirhuta-Regular.ttf",
    "NotoSansUgaritic-Regular.ttf",
    "NotoSansVai-Regular.ttf",
    "NotoSansWancho-Regular.ttf",
    "NotoSansWarangCiti-Regular.ttf",
    "NotoSansYi-Regular.ttf",
    "NotoSansZanabazarSquare-Regular.ttf",
    "NotoSansCJK-Regular.ttc",
    "Symbola_hint.ttf",
};

// Tried in this order, and the first folder that holds the file wins. A face is not tied to a
// folder, so a new package needs its folder here and its names in the list above.
constexpr std::array<std::string_view, 3> kFolders = {
    "/usr/share/fonts/truetype/noto",
    "/usr/share/fonts/opentype/noto",
    "/usr/share/fonts/truetype/ancient-scripts",
};

// The result is a view of the list's entry, not of the request, so it stays valid after the
// request's text is gone. "/fonts/NotoSans-Bold.ttf" gives "NotoSans-Bold.ttf"; "/fonts/../x" and
// "/fonts/" give nullopt.
std::optional<std::string_view> listed_file(std::string_view request_path) {
  // A path shorter than the prefix yields a shorter piece here and fails the comparison. Past this
  // line the path has at least seven characters, which the next substr needs in order not to
  // throw.
  if (request_path.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  const std::string_view name = request_path.substr(kPrefix.size());
  // The match is exact: another letter case, a query string or a percent escape makes the name
  // unknown. The array's declared size has to equal the number of names, since a larger one would
  // add empty entries that match the path "/fonts/".
  for (const std::string_view file : kFiles) {
    if (file == name) return file;
  }
  return std::nullopt;
}

}  // namespace

// Looks at the prefix alone, so it is also true for names that are not listed or not installed. A
// true answer therefore does not promise that the lookups below find a file.
bool is_report_font_path(std::string_view request_path) {
  return request_path.substr(0, kPrefix.size()) == kPrefix;
}

// An empty result means either that the name is not listed or that no folder has the file; the
// caller cannot tell the two apart.
std::optional<ReportFontFile> find_report_font(std::string_view request_path) {
  const auto file = listed_file(request_path);
  if (!file) return std::nullopt;
  // The content type follows from the last four characters: "NotoSansCJK-Regular.ttc" has 23, so
  // the piece from 19 on is ".ttc". The size test keeps the unsigned subtraction from wrapping on
  // a short name.
  const bool collection = file->size() > 4 && file->substr(file->size() - 4) == ".ttc";
  for (const std::string_view folder : kFolders) {
    // The listed names are relative and have no separators, so the joined path stays directly
    // inside the folder. An absolute name would replace the folder instead.
    std::filesystem::path path = std::filesystem::path(folder) / std::string(*file);
    std::error_code ec;
    // With the error code a missing folder or a failed query counts as not found and the search
    // goes on; the overload without it would throw. A link to a regular file is accepted, a
    // directory is not.
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    return ReportFontFile{std::move(path), collection ? "font/collection" : "font/ttf"};
  }
  return std::nullopt;
}

// Gives the complete file or nothing; a file that disappears or shrinks between the lookup and the
// read also ends as nullopt.
std::optional<ReportFont> read_report_font(std::string_view request_path) {
  auto font = find_report_font(request_path);
  if (!font) return std::nullopt;
  // Opening at the end makes tellg report the file's size, and binary mode keeps the bytes and
  // that size in step.
  std::ifstream in(font->path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  // Read in one piece: a stream copy of the 19 MB collection takes most of a second.
  const std::streamoff size = in.tellg();
  // tellg reports failure as -1, which the cast below would turn into an enormous length.
  if (size < 0) return std::nullopt;
  std::string bytes(static_cast<size_t>(size), '\0');
  // The stream still stands at the end after measuring; without this seek the read would get no
  // bytes.
  in.seekg(0);
  // A read that comes up short sets the stream's fail state, so a partly filled buffer is not
  // handed out. Bytes added to the file after it was measured are left out.
  if (!in.read(bytes.data(), size)) return std::nullopt;
  return ReportFont{std::move(bytes), std::move(font->content_type)};
}

}  // namespace quillstack
