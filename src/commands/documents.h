#pragma once
// Documents with a version history and an integrity hash; the pure checks are in
// commands/stored_file.h.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "db/database.h"
#include "json/reader.h"
#include "json/value.h"
#include "util/result.h"

namespace quillstack {

struct Document {
  std::string id;
  std::string corporation_id;
  std::string name;
  std::string content;
  std::string category;
  std::optional<std::string> template_type;
  int32_t version = 1;
  std::string hash;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> file_data;  // data URL: "data:<type>;base64,<bytes>"
  std::optional<std::string> file_type;
  std::optional<std::string> file_name;
  std::optional<int64_t> file_size;
};

struct DocumentVersion {
  std::string id;
  std::string document_id;
  int32_t version = 0;
  std::string content;
  std::string hash;
  std::string created_at;
};

struct CreateDocumentInput {
  std::string corporation_id;
  std::string name;
  std::string content;
  std::string category;
  std::optional<std::string> template_type;
  std::optional<std::string> file_data;
  std::optional<std::string> file_type;
  std::optional<std::string> file_name;
  std::optional<int64_t> file_size;
};

// Every field optional; an absent one (missing or null) keeps the stored value.
struct UpdateDocumentInput {
  std::optional<std::string> name;
  std::optional<std::string> content;
  std::optional<std::string> category;
  std::optional<std::string> template_type;
  std::optional<std::string> file_data;
  std::optional<std::string> file_type;
  std::optional<std::string> file_name;
  std::optional<int64_t> file_size;
};

const RecordSpec<CreateDocumentInput>& record_spec(std::type_identity<CreateDocumentInput>);
const RecordSpec<UpdateDocumentInput>& record_spec(std::type_identity<UpdateDocumentInput>);

OrderedJson to_json(const Document& document);
OrderedJson to_json(const DocumentVersion& version);

// The columns of each table in record order, and the readers of such a row (strict storage
// classes; a value that does not fit throws the conversion text).
inline constexpr const char* kDocumentColumns =
    "id, corporation_id, name, content, category, template_type, version, hash, created_at, "
    "updated_at, file_data, file_type, file_name, file_size";
inline constexpr const char* kDocumentVersionColumns =
    "id, document_id, version, content, hash, created_at";
Document document_from_row(const Statement& row);
DocumentVersion document_version_from_row(const Statement& row);

// Document writes run statement by statement without a transaction; the audit entry is
// written last.
Result<Document> create_document(Database& db, const CreateDocumentInput& input);
Result<Document> update_document(Database& db, const std::string& id,
                                 const UpdateDocumentInput& input);
Result<Unit> delete_document(Database& db, const std::string& id);
Result<std::optional<Document>> get_document(Database& db, const std::string& id);
Result<std::vector<Document>> list_documents(Database& db, const std::string& corporation_id);
Result<std::vector<DocumentVersion>> get_document_versions(Database& db,
                                                           const std::string& document_id);
// True when the hash recomputed from the stored content and file equals the stored one.
Result<bool> verify_document(Database& db, const std::string& id);

}  // namespace quillstack
