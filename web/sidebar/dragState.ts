// Drag and drop between the tree and the article list.

/** The drag data type under which the article list carries a dragged document's path. */
export const CENTER_FILE_TYPE = "application/x-quarn-center-file";

/** The tree folder being dragged, if any; drag data cannot be read until the drop. */
let draggedFolder: string | null = null;

export function setDraggedFolder(path: string | null): void {
  draggedFolder = path;
}

/** The source of a drop: the dragged tree folder, else the document carried by the article list. */
export function dropSource(data: DataTransfer | null): string | null {
  return draggedFolder ?? (data?.getData(CENTER_FILE_TYPE) || null);
}
