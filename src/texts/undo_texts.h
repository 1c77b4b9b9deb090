#pragma once

#include <cstddef>
#include <string>

namespace texts {

// ---- Undoing a conversion from its report

// The undo's question, and the line under it saying which conversion it undoes.
inline constexpr const char* kUndoConfirmText = "Annullare la conversione?";
// The progress label during an undo, followed by the code given back: the codes are
// the patients' old ones, not numbers handed out.
inline constexpr const char* kUndoProgressPrefix = "Ultimo codice ripristinato: ";
std::string undoQuestionLine(const std::string& runId, const std::string& whereAndWhen);

// The file an undo reads cannot be read or used.
std::string undoDataUnreadable(const std::string& file, const std::string& reason);
std::string undoDataDamaged(const std::string& file, const std::string& what);
// The file a conversion writes for its undo could not be written.
std::string undoFileNotWritten(const std::string& file, const std::string& reason);

// Refusals before any change.
std::string undoNotOfThisPair(const std::string& runId, const std::string& patientsDatabase,
                              const std::string& configDatabase);
std::string undoAfterLaterConversion(const std::string& runId);
std::string undoAlreadyDone(const std::string& runId);
std::string undoTableNotListed(const std::string& table);
std::string undoWhileRunInterrupted(const std::string& whereAndWhen);
// patients: undoChangedPatient items, joined.
std::string undoCodesChanged(const std::string& patients);
std::string undoChangedPatient(const std::string& id, const std::string& code,
                               const std::string& oldCode, const std::string& newCode);
// patients: the CODICE_CLIENTE of patients added since with a code of the conversion.
std::string undoAddedWithConversionCodes(const std::string& patients);

// The check's line saying what it looks at.
std::string checkUndo(const std::string& runId, const std::string& whereAndWhen);
// "Pazienti da riportare al codice di prima: 12", the patients the undo still changes.
std::string checkToRestore(std::size_t count);

// The run's preparation line while it writes the undo's file before the first change.
inline constexpr const char* kWritingUndoFile = "Scrittura del file per l'annullamento";

}  // namespace texts
