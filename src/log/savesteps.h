// The steps of a save after a change to the log, named so that a crash test can end the process at
// exactly one of them (between the journal and the CSV, say) and show that nothing is lost. Nothing
// is called unless a test sets an observer; the program never does.
#pragma once

namespace rira {

enum class SaveStep {
    JournalWritten, // the change is in the recovery journal, not yet in the document
    DocumentWritten, // the document is written, the CSV beside it not yet
    ValuesWritten, // the CSV too; the journal does not yet name what was saved
};

using SaveStepObserver = void (*)(SaveStep step);

// Sets the observer called at each step (none: nothing is called).
void SetSaveStepObserver(SaveStepObserver observer);
void PassSaveStep(SaveStep step);

} // namespace rira
