// The product's error and event log database: created from its template when
// missing, retitled when present.
#ifndef KRN_DESIGN_LOG_DATABASE_H
#define KRN_DESIGN_LOG_DATABASE_H

// Sets *logDatabaseExisted to 1 when the log database was already there, 0
// when it has been created now. Every failure ends the run.
void CreateLogDatabase(int* logDatabaseExisted);

#endif
