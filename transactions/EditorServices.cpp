/*
 * Keeps one shared editor-services record, made at first use.
 */
#include "transactions/EditorServices.h"

TTransactionEditorServices& TransactionEditorServices()
{
    static TTransactionEditorServices services;
    return services;
}
