/** About `targetBytes` of generated Markdown; the same text for the same size on every call. */
export function generateDocument(targetBytes: number): string;
