// Where the editor's floating controls go, in viewport pixels. Everything is kept 8 px inside the
// editor card; when a control is larger than the room, its left or top edge wins.

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface Size {
  width: number;
  height: number;
}

export interface Point {
  left: number;
  top: number;
}

/** Distance every control keeps from the card's edges. */
export const EDGE = 8;

const clamp = (value: number, low: number, high: number) => Math.max(low, Math.min(value, high));

const clampLeft = (left: number, card: Box, width: number) => clamp(left, card.left + EDGE, card.right - EDGE - width);
const clampTop = (top: number, card: Box, height: number) => clamp(top, card.top + EDGE, card.bottom - EDGE - height);

export interface ToolbarPlacement extends Point {
  /** Below the last line (the arrow points up) instead of above the first. */
  below: boolean;
  /** The arrow's centre, from the toolbar's left edge. */
  arrow: number;
}

/** The arrow's offset from either end of the toolbar. */
export const ARROW_INSET = 10;

/**
 * The selection toolbar: centred on the middle between the selection's first and last character,
 * 8 px above the first line, or 8 px below the last when above would come within 8 px of the
 * card's top.
 */
export function placeToolbar(first: Box, last: Box, card: Box, size: Size): ToolbarPlacement {
  const middle = (first.left + last.right) / 2;
  const left = clampLeft(middle - size.width / 2, card, size.width);
  const above = first.top - EDGE - size.height;
  const below = above < card.top + EDGE;
  const top = below ? last.bottom + EDGE : above;
  const arrow = clamp(middle - left, ARROW_INSET, size.width - ARROW_INSET);
  return { left, top, below, arrow };
}

/** A sub-menu centred under its button. */
export function placeUnder(button: Box, card: Box, size: Size, gap = 6): Point {
  const centre = (button.left + button.right) / 2;
  return { left: clampLeft(centre - size.width / 2, card, size.width), top: clampTop(button.bottom + gap, card, size.height) };
}

/**
 * A menu opened at the pointer. Its left edge stays at least `rightRoom` px from the card's right
 * edge (room for what opens beside it), and it moves up when it would pass the card's bottom.
 */
export function placeAtPointer(x: number, y: number, card: Box, size: Size, rightRoom: number): Point {
  const left = clamp(x, card.left + EDGE, Math.min(card.right - EDGE - size.width, card.right - rightRoom));
  return { left, top: clampTop(y, card, size.height) };
}

/** A sub-menu to the right of its item, flipped to the left when it would leave the card. */
export function placeBeside(item: Box, card: Box, size: Size, gap = 4): Point {
  const right = item.right + gap;
  const left = right + size.width > card.right - EDGE ? item.left - gap - size.width : right;
  return { left: Math.max(card.left + EDGE, left), top: clampTop(item.top, card, size.height) };
}

/** A box centred on the card. */
export function placeCentred(card: Box, size: Size): Point {
  return {
    left: clampLeft((card.left + card.right - size.width) / 2, card, size.width),
    top: clampTop((card.top + card.bottom - size.height) / 2, card, size.height),
  };
}

export const FOOTNOTE_POPOVER_WIDTH = 260;

/**
 * The footnote popover: 8 px above its badge, or 8 px below when it would come within 8 px of the
 * window's top; its left edge 8 px left of the badge but never beyond the window width minus 268.
 */
export function placeFootnotePopover(badge: Box, height: number, windowWidth: number): Point {
  const above = badge.top - EDGE - height;
  return {
    left: Math.min(badge.left - EDGE, windowWidth - FOOTNOTE_POPOVER_WIDTH - EDGE),
    top: above < EDGE ? badge.bottom + EDGE : above,
  };
}

export function boxOf(rect: { left: number; top: number; right: number; bottom: number }): Box {
  return { left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom };
}
