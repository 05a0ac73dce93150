#pragma once
// Pure checks and digests of a document's values: the integrity hash, the field limits and
// the tests of an attached file. Nothing here touches the database.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillstack {

inline constexpr size_t kMaxCorporationIdBytes = 128;
inline constexpr size_t kMaxDocumentNameBytes = 512;
inline constexpr size_t kMaxCategoryBytes = 128;
inline constexpr size_t kMaxTemplateTypeBytes = 128;
inline constexpr size_t kMaxContentBytes = 16 * 1024 * 1024;
inline constexpr uint64_t kMaxFileBytes = 5 * 1024 * 1024;
// The Base64 length of kMaxFileBytes: the most that is ever decoded.
inline constexpr size_t kMaxEncodedFileBytes = 6990508;
// A file name of this many bytes or more is refused.
inline constexpr size_t kFileNameLimitBytes = 256;

// Lower-case hexadecimal SHA-256 of the text's bytes.
std::string compute_hash(std::string_view text);

// The integrity hash of a document: compute_hash of the content directly followed by the
// file data when there is any (an empty file data text counts). Digested in one pass,
// without joining the texts in memory.
std::string document_hash(std::string_view content, const std::optional<std::string>& file_data);

// Strict standard Base64 (RFC 4648 alphabet, padding required, no white space, unused low
// bits zero). nullopt when the text is not exactly such an encoding.
std::optional<std::string> decode_base64_strict(std::string_view text);

// True when the name's extension (ASCII letters compared case-insensitively) suits the type.
bool file_name_matches_type(std::string_view file_name, std::string_view file_type);

// True when the bytes begin with the type's signature.
bool bytes_match_type(std::string_view bytes, std::string_view file_type);

// The checks of an attached file in their fixed order; answers the first failure's text,
// or nullopt when the file passes. `allow_metadata_only` admits type, name and size without
// data (a backup written without files); it changes nothing else.
std::optional<std::string> validate_stored_file(const std::optional<std::string>& file_data,
                                                const std::optional<std::string>& file_type,
                                                const std::optional<std::string>& file_name,
                                                const std::optional<int64_t>& file_size,
                                                bool allow_metadata_only);

// The checks of a document's fields, ending with the file checks (data required).
// Answers the first failure's text, or nullopt.
std::optional<std::string> validate_document_fields(
    std::string_view corporation_id, std::string_view name, size_t content_length,
    std::string_view category, const std::optional<std::string>& template_type,
    const std::optional<std::string>& file_data, const std::optional<std::string>& file_type,
    const std::optional<std::string>& file_name, const std::optional<int64_t>& file_size);

}  // namespace quillstack
