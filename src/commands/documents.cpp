/*
 * Stores documents together with a numbered history of their content, and can check a document
 * against its stored hash. Creating a document writes version 1 to both the documents and
 * document_versions tables. An update adds a further version only when the content or file data
 * really differs; other edits change just the document row. Row changes, version rows and audit
 * entries are written in one transaction. The hash is computed from content and file data by
 * document_hash in create, update and verify alike, so those three have to keep passing the same
 * inputs.
 */
#include "commands/documents.h"

#include <limits>

#include "commands/audit.h"
#include "commands/stored_file.h"
#include "json/writer.h"
#include "util/clock.h"
#include "util/crypto.h"

namespace quillstack {
namespace {

constexpr int64_t kListLimit = 1000;
constexpr const char* kEntity = "Document";

// Built on first use and then shared by read_document and get_document. The column list comes from
// kDocumentColumns, whose order has to match the positions in document_from_row.
const std::string& select_document_by_id() {
  static const std::string sql =
      std::string("SELECT ") + kDocumentColumns + " FROM documents WHERE id = ?1";
  return sql;
}

Document read_document(Connection& conn, const std::string& id) {
  return query_one<Document>(conn, select_document_by_id(), document_from_row, id);
}

// Appends one entry to the history. The row gets an id of its own, while version, hash and time
// come from the caller so that they equal those in the document row. File data is not stored here,
// though the hash takes it into account.
void insert_version_row(Connection& conn, const std::string& document_id, int32_t version,
                        const std::string& content, const std::string& hash,
                        const std::string& time) {
  execute(conn,
          "INSERT INTO document_versions (id, document_id, version, content, hash, created_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
          new_uuid_v4(), document_id, version, content, hash, time);
}

// Validation reports a problem as an optional message. Inside a transaction callback that message
// has to become an exception, so that the callback ends before the UPDATE.
void throw_if_failed(const std::optional<std::string>& failure) {
  if (failure) throw CommandError(*failure);
}

}  // namespace

const RecordSpec<CreateDocumentInput>& record_spec(std::type_identity<CreateDocumentInput>) {
  using I = CreateDocumentInput;
  // The first four positions, corporationId to category, are required in the array form; the
  // template and file fields after them may be left off.
  static const RecordSpec<I> spec{
      "CreateDocumentInput",
      4,
      {field("corporationId", &I::corporation_id), field("name", &I::name),
       field("content", &I::content), field("category", &I::category),
       field("templateType", &I::template_type), field("fileData", &I::file_data),
       field("fileType", &I::file_type), field("fileName", &I::file_name),
       field("fileSize", &I::file_size)}};
  return spec;
}

const RecordSpec<UpdateDocumentInput>& record_spec(std::type_identity<UpdateDocumentInput>) {
  using I = UpdateDocumentInput;
  static const RecordSpec<I> spec{
      "UpdateDocumentInput",
      0,
      {field("name", &I::name), field("content", &I::content), field("category", &I::category),
       field("templateType", &I::template_type), field("fileData", &I::file_data),
       field("fileType", &I::file_type), field("fileName", &I::file_name),
       field("fileSize", &I::file_size)}};
  return spec;
}

OrderedJson to_json(const Document& d) {
  OrderedJson j;
  j["id"] = d.id;
  j["corporationId"] = d.corporation_id;
  j["name"] = d.name;
  j["content"] = d.content;
  j["category"] = d.category;
  j["templateType"] = to_json(d.template_type);
  j["version"] = d.version;
  j["hash"] = d.hash;
  j["createdAt"] = d.created_at;
  j["updatedAt"] = d.updated_at;
  j["fileData"] = to_json(d.file_data);
  j["fileType"] = to_json(d.file_type);
  j["fileName"] = to_json(d.file_name);
  j["fileSize"] = to_json(d.file_size);
  return j;
}

OrderedJson to_json(const DocumentVersion& v) {
  OrderedJson j;
  j["id"] = v.id;
  j["documentId"] = v.document_id;
  j["version"] = v.version;
  j["content"] = v.content;
  j["hash"] = v.hash;
  j["createdAt"] = v.created_at;
  return j;
}

Document document_from_row(const Statement& row) {
  // Each position is read once, in order, so the first unreadable one is the one reported.
  Document d;
  d.id = row.text(0);
  d.corporation_id = row.text(1);
  d.name = row.text(2);
  d.content = row.text(3);
  d.category = row.text(4);
  d.template_type = row.opt_text(5);
  d.version = row.i32(6);
  d.hash = row.text(7);
  d.created_at = row.text(8);
  d.updated_at = row.text(9);
  d.file_data = row.opt_text(10);
  d.file_type = row.opt_text(11);
  d.file_name = row.opt_text(12);
  d.file_size = row.opt_i64(13);
  return d;
}

DocumentVersion document_version_from_row(const Statement& row) {
  DocumentVersion v;
  v.id = row.text(0);
  v.document_id = row.text(1);
  v.version = row.i32(2);
  v.content = row.text(3);
  v.hash = row.text(4);
  v.created_at = row.text(5);
  return v;
}

Result<Document> create_document(Database& db, const CreateDocumentInput& input) {
  // The checks run before the lock is taken.
  const auto checked = guarded([&] {
    return validate_document_fields(input.corporation_id, input.name, input.content.size(),
                                    input.category, input.template_type, input.file_data,
                                    input.file_type, input.file_name, input.file_size);
  });
  // Two failures are possible and both must be tested: the validation itself may have thrown, or
  // it may have finished and returned a message, which the next line handles.
  if (!checked.ok()) return Failure{checked.error()};
  if (checked.value()) return Failure{*checked.value()};
  return write_transaction(db, [&](Connection& conn) {
    Document d;
    d.id = new_uuid_v4();
    d.created_at = now_rfc3339();
    d.updated_at = d.created_at;
    d.corporation_id = input.corporation_id;
    d.name = input.name;
    d.content = input.content;
    d.category = input.category;
    d.template_type = input.template_type.value_or("");
    d.version = 1;
    d.hash = document_hash(input.content, input.file_data);
    d.file_data = input.file_data;
    d.file_type = input.file_type;
    d.file_name = input.file_name;
    d.file_size = input.file_size;

    execute(conn,
            "INSERT INTO documents (id, corporation_id, name, content, category, template_type, "
            "version, hash, created_at, updated_at, file_data, file_type, file_name, file_size) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)",
            d.id, d.corporation_id, d.name, d.content, d.category, d.template_type, d.version,
            d.hash, d.created_at, d.updated_at, d.file_data, d.file_type, d.file_name, d.file_size);
    // The history starts with the first version, carrying the same number, hash and time as the
    // document row.
    insert_version_row(conn, d.id, d.version, d.content, d.hash, d.created_at);
    create_audit_entry_for_corp(conn, d.corporation_id, "CREATE", kEntity,
                                "Created document: " + d.name);
    return d;
  });
}

Result<Document> update_document(Database& db, const std::string& id,
                                 const UpdateDocumentInput& input) {
  return write_transaction(db, [&](Connection& conn) {
    const std::string now = now_rfc3339();
    const Document stored = read_document(conn, id);

    // Returns by value, so name and category are copies. The larger content and file_data below
    // are bound by reference instead, to input or stored, which both outlive their use here.
    const auto merged = [](const auto& given, const auto& kept) { return given ? *given : kept; };
    const std::string name = merged(input.name, stored.name);
    const std::string& content = input.content ? *input.content : stored.content;
    const std::string category = merged(input.category, stored.category);
    const auto template_type = input.template_type ? input.template_type : stored.template_type;
    const auto& file_data = input.file_data ? input.file_data : stored.file_data;
    const auto file_type = input.file_type ? input.file_type : stored.file_type;
    const auto file_name = input.file_name ? input.file_name : stored.file_name;
    const auto file_size = input.file_size ? input.file_size : stored.file_size;

    // The check covers the merged fields, because a new value may have to agree with one that is
    // kept. It needs the stored row, so unlike in create_document it runs inside the transaction.
    throw_if_failed(validate_document_fields(stored.corporation_id, name, content.size(), category,
                                             template_type, file_data, file_type, file_name,
                                             file_size));

    // Sending a field is not enough; its value must differ. With version 3 stored, resending the
    // same content or changing just the name leaves version 3 and its hash. New content, or file
    // data where none was stored, leads to version 4.
    const bool changed = (input.content && *input.content != stored.content) ||
                         (input.file_data && stored.file_data != input.file_data);
    int32_t version = stored.version;
    std::string hash = stored.hash;
    if (changed) {
      // Only a row written elsewhere can be at the top of the range; refuse rather than
      // store a version that no reader could read back.
      if (stored.version == std::numeric_limits<int32_t>::max()) {
        throw CommandError("document version is too large");
      }
      // The guard above keeps this sum in range: 2147483646 can still become 2147483647, but
      // nothing goes beyond it.
      version = stored.version + 1;
      hash = document_hash(content, file_data);
    }

    // The raw inputs are bound here, not the merged values: an absent one arrives as NULL and
    // COALESCE keeps the column. For the same reason an update cannot clear a field, only replace
    // it. version, hash and updated_at are set directly, so updated_at moves even when the version
    // does not.
    execute(conn,
            "UPDATE documents SET name = COALESCE(?1, name), content = COALESCE(?2, content), "
            "category = COALESCE(?3, category), template_type = COALESCE(?4, template_type), "
            "version = ?5, hash = ?6, updated_at = ?7, file_data = COALESCE(?8, file_data), "
            "file_type = COALESCE(?9, file_type), file_name = COALESCE(?10, file_name), "
            "file_size = COALESCE(?11, file_size) WHERE id = ?12",
            input.name, input.content, input.category, input.template_type, version, hash, now,
            input.file_data, input.file_type, input.file_name, input.file_size, id);
    // Uses the merged content and the `now` of the UPDATE, so the newest history row agrees with
    // the document.
    if (changed) insert_version_row(conn, id, version, content, hash, now);

    Document after = read_document(conn, id);
    create_audit_entry_for_corp(conn, after.corporation_id, "UPDATE", kEntity,
                                "Updated document: " + after.name);
    return after;
  });
}

Result<Unit> delete_document(Database& db, const std::string& id) {
  return write_transaction(db, [&](Connection& conn) {
    // These defaults remain when the lookup finds no row; the deletes then match nothing and an
    // audit entry is written all the same.
    std::string name = "Unknown";
    std::string corporation_id;
    try {
      auto found = query_one<std::pair<std::string, std::string>>(
          conn, "SELECT name, corporation_id FROM documents WHERE id = ?1",
          [](const Statement& row) {
            return std::pair{row.text(0), row.text(1)};
          },
          id);
      name = std::move(found.first);
      corporation_id = std::move(found.second);
    } catch (const std::exception&) {
      // The name only words the audit entry; the delete goes on without it.
    }
    // Versions go first, so that no version row is left pointing at a document that is already
    // gone.
    execute(conn, "DELETE FROM document_versions WHERE document_id = ?1", id);
    execute(conn, "DELETE FROM documents WHERE id = ?1", id);
    // An id that was not found is passed as nullopt rather than as empty text. The explicit
    // optional is needed because nullopt and a plain string have no common type for the
    // conditional.
    create_audit_entry_for_corp(
        conn, corporation_id.empty() ? std::nullopt : std::optional<std::string>(corporation_id),
        "DELETE", kEntity, "Deleted document: " + name);
    return Unit{};
  });
}

Result<std::optional<Document>> get_document(Database& db, const std::string& id) {
  return guarded([&] {
    auto conn = db.conn();
    return query_optional<Document>(*conn, select_document_by_id(), document_from_row, id);
  });
}

Result<std::vector<Document>> list_documents(Database& db, const std::string& corporation_id) {
  return guarded([&] {
    auto conn = db.conn();
    static const std::string sql = std::string("SELECT ") + kDocumentColumns +
                                   " FROM documents WHERE corporation_id = ?1 ORDER BY name "
                                   "LIMIT ?2";
    return query_all<Document>(*conn, sql, document_from_row, corporation_id, kListLimit);
  });
}

// Newest version first, and without a limit, so the whole history is loaded with the content of
// each version.
Result<std::vector<DocumentVersion>> get_document_versions(Database& db,
                                                           const std::string& document_id) {
  return guarded([&] {
    auto conn = db.conn();
    static const std::string sql = std::string("SELECT ") + kDocumentVersionColumns +
                                   " FROM document_versions WHERE document_id = ?1 ORDER BY "
                                   "version DESC";
    return query_all<DocumentVersion>(*conn, sql, document_version_from_row, document_id);
  });
}

// Recomputes the hash from the stored content and file data. There are three outcomes: true when
// it matches, false when either was changed without updating the hash, and an error when the
// document does not exist. Callers should not read that error as a mismatch.
Result<bool> verify_document(Database& db, const std::string& id) {
  return guarded([&] {
    auto conn = db.conn();
    Statement st(*conn, "SELECT content, hash, file_data FROM documents WHERE id = ?1");
    // Parameters are numbered from 1, while the result columns read below are numbered from 0.
    st.bind(1, id);
    if (!st.step()) throw DbError("Query returned no rows");
    const std::string content = st.text(0);
    const std::string hash = st.text(1);
    const std::optional<std::string> file_data = st.opt_text(2);
    return document_hash(content, file_data) == hash;
  });
}

}  // namespace quillstack
