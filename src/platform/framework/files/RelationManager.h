#pragma once

#include "platform/framework/files/FileManager.h"
#include "platform/framework/messages/Severity.h"

#include <utility>
#include <vector>

namespace fw {

class Transaction;

// Referential rules of a relation.
enum class RI { None, Clear, Restrict, Cascade };

// The framework's relation manager: opens a table together with its related
// tables and keeps the rules between them. A change of a parent's linking
// field is passed on to its children and a delete is refused while children
// exist, each as one transaction over the tables involved.
class RelationManager {
public:
    RelationManager() = default;
    virtual ~RelationManager();
    RelationManager(const RelationManager &) = delete;
    RelationManager &operator=(const RelationManager &) = delete;

    virtual void Kill();
    // Registers the relations (AddRelation...) once per thread, on first need.
    virtual void DeferedAddRelations();

    // The framework's initialisation.
    void Init(FileManager &file, bool useLogout);

    // One to many: this table is the parent of related's table, found through relatedKey.
    void AddRelation(RelationManager &related, RI onUpdate, RI onDelete, int relatedKey);
    // Many to one: related is a parent of this table.
    void AddRelation(RelationManager &related);
    // Field numbers (from 1) of this record and of the related record, for the relation added last.
    void AddRelationLink(int thisField, int relatedField);
    void SetAlias(RelationManager &of) { m_aliasOf = &of; }
    void SetOpenRelated(bool on = true) { m_openRelated = on; }

    Level open();
    Level close();
    bool isOpen() const { return m_opened > 0; }

    // Writes the changed record of the buffer, passing changed links on.
    Level update();
    // Deletes the record of the buffer, after the question when ask is set.
    Level deleteRecord(bool ask = true);
    // Deletes again a record that priming added, without a question.
    Level cancelAutoInc();

    FileManager &Me() const { return *m_me; }
    bool UseLogout = true;
    int LogoutTimeoutSeconds = 2;

    struct Relation {
        RelationManager *related;
        bool oneToMany;
        RI onUpdate;
        RI onDelete;
        int key;                                // of the related table
        std::vector<std::pair<int, int>> links; // this field, related field
    };
    const std::vector<Relation> &relations();

private:
    void ensureRelations();
    Level openRelated();
    Level closeRelated();
    std::vector<drv::KeyedFile *> transactionFiles(bool forDelete);
    Level begin(Transaction &transaction, const std::vector<drv::KeyedFile *> &files);
    bool linksChanged(const Relation &rel) const;
    Level cascadeUpdate(const Relation &rel, const QByteArray &oldParent, const QByteArray &newParent);
    Level restrictOrCascadeDelete(const Relation &rel);
    bool hasChildren(const Relation &rel, bool useOldValues);
    Level updateInTransaction();
    Level deleteInTransaction();

    FileManager *m_me = nullptr;
    RelationManager *m_aliasOf = nullptr;
    std::vector<Relation> m_relations;
    bool m_relationsAdded = false;
    bool m_openRelated = false;
    bool m_walking = false;
    int m_opened = 0;
};

} // namespace fw
