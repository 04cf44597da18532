import { useToastStore } from "../stores/toastStore";

export function Toast() {
  const message = useToastStore((s) => s.message);
  const variant = useToastStore((s) => s.variant);
  if (message === null) return null;
  return (
    <div className={`toast toast-${variant}`} role="status">
      {message}
    </div>
  );
}
